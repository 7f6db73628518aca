#pragma once
// What several of the fetch suite's files write shortly: cycles from their text, lead lists by
// step, and the refusals of the text parsers.
#include <cstdint>
#include <string>

#include "fetch/cycle.hpp"
#include "fetch/lead_list.hpp"
#include "support/fetch_shorthand.hpp"

namespace mrv::fetch::testing_support {

inline Cycle cycle(const char* text) { return *parse_cycle(text); }

inline Cycle cycle_0610() { return *parse_cycle("2026091006"); }

using test_support::every;

// A text a parser refuses, and the error chain it must give.
struct RefusalCase {
    std::string text;
    std::string chain;
};

}  // namespace mrv::fetch::testing_support
