/*
 * Checks how a word for a side of the boat is read, in English or French, with unrecognised text,
 * the empty one included, giving any instead of an error.
 */
#include "api/routes/parse_side.hpp"

#include <gtest/gtest.h>

namespace mrv::api {
namespace {

TEST(ParseSide, Words) {
    // Case folding covers ASCII only: the small â matches, the capital one does not. A leading
    // space is not trimmed.
    const std::vector<std::pair<std::string, boat::Side>> cases = {
        {"p", boat::Side::port},
        {"PORT", boat::Side::port},
        {"Babord", boat::Side::port},
        {"b\u00e2bord", boat::Side::port},
        {"B\u00c2BORD", boat::Side::any},
        {"s", boat::Side::starboard},
        {"Stbd", boat::Side::starboard},
        {"starboard", boat::Side::starboard},
        {"TRIBORD", boat::Side::starboard},
        {" port", boat::Side::any},
        {"", boat::Side::any},
        {"auto", boat::Side::any},
        {"any", boat::Side::any},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parse_side(text), want) << text;
}

}  // namespace
}  // namespace mrv::api
