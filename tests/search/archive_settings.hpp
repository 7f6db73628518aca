#pragma once
// The settings a cell archive reads: its labels, its tolerance and whether the tack is in its key.
#include <cstdint>

#include "search/search_settings.hpp"

namespace mrv::search::search_fixture {

inline SearchSettings archive_settings(std::uint64_t labels, double tolerance, bool tack_key = true) {
    SearchSettings s;
    s.labels = labels;
    s.tolerance = tolerance;
    s.tack_key = tack_key;
    return s;
}

}  // namespace mrv::search::search_fixture
