/*
 * Checks that parse_gybe_rule ignores case, spaces, underscores and hyphens, so " T-U_R N " reads
 * as turn, that "end" and "game" both give end_angle, and that empty text, other words and a tab
 * give nullopt.
 */
#include "search/gybe_rule.hpp"

#include <gtest/gtest.h>

namespace mrv::search {
namespace {

TEST(ParseGybeRule, Words) {
    const std::vector<std::pair<std::string, std::optional<GybeRule>>> cases = {
        {"endAngle", GybeRule::end_angle},
        {"End_Angle", GybeRule::end_angle},
        {"end-angle", GybeRule::end_angle},
        {"END ANGLE", GybeRule::end_angle},
        {"end", GybeRule::end_angle},
        {"Game", GybeRule::end_angle},
        {"turn", GybeRule::turn},
        {" T-U_R N ", GybeRule::turn},
        {"", std::nullopt},
        {"angle", std::nullopt},
        {"turn\t", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parse_gybe_rule(text), want) << text;
}

}  // namespace
}  // namespace mrv::search
