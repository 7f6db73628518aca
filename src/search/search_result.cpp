/*
 * Turns the two result enums into their fixed texts; a value outside an enum goes to mrv::fatal
 * instead of getting a made-up text.
 */
#include "search/search_result.hpp"

#include "base/fatal.hpp"

namespace mrv::search {

std::string_view end_reason_text(EndReason reason) {
    // No default case, so a compiler can warn when a new enumerator lacks its text.
    switch (reason) {
        case EndReason::Arrived: return "arrived";
        case EndReason::LengthReached: return "lengthReached";
        case EndReason::WindEnded: return "windEnded";
        case EndReason::NoRoute: return "noRoute";
        case EndReason::Stopped: return "stopped";
    }
    mrv::fatal("an end reason out of range");
}

std::string_view search_form_text(SearchForm form) {
    switch (form) {
        case SearchForm::First: return "first";
        case SearchForm::Unfolded: return "unfolded";
    }
    mrv::fatal("a search form out of range");
}

}  // namespace mrv::search
