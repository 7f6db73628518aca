/*
 * Checks the arithmetic behind a wrong-sail warning, and how the moment it began is carried from
 * one check to the next.
 */
#include "api/game/sail_check.hpp"

#include <chrono>

#include <gtest/gtest.h>

namespace mrv::api {
namespace {

// The loss is a share of the best speed, not of the current one, rounded to a tenth: (12 - 10) /
// 12 gives 16.7, where dividing by 10 would give 20.
TEST(SailCheck, PercentExamples) {
    struct Case {
        float best;
        float current;
        double loss;
    };
    const Case cases[] = {{10.2f, 10, 2.0}, {12, 10, 16.7}, {7.5f, 5, 33.3}, {10, 10, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.best << " against " << c.current);
        EXPECT_DOUBLE_EQ(loss_percent(c.best, c.current), c.loss);
    }
    // The float 1.014 is not exact once widened to double; rounding to a tenth still gives 1.4.
    EXPECT_DOUBLE_EQ(percent_above_one(static_cast<double>(1.014f)), 1.4);
}

// Folding drops the side and whole turns: 200 is 160 on the other side, and 540 - 360 leaves 180.
TEST(SailCheck, FoldedAngles) {
    const std::pair<double, float> cases[] = {{-150, 150}, {200, 160}, {-200, 160}, {-190, 170}, {540, 180}, {-45, 45}};
    for (const auto& [twa, folded] : cases) {
        SCOPED_TRACE(twa);
        EXPECT_EQ(folded_twa(twa), folded);
    }
}

// Leaves "since" unset; filling it is update_sail_check's work.
SailCheck wrong_check(std::uint8_t sail, std::string boat, int minute, bool wrong = true) {
    SailCheck c;
    c.wrong = wrong;
    c.boat = std::move(boat);
    c.sail = sail;
    c.calc_time = Instant{std::chrono::minutes{minute}};
    return c;
}

TEST(SailCheck, SinceRunsWhileTheSameSailStaysWrong) {
    std::optional<SailCheck> last;
    update_sail_check(last, wrong_check(2, "imoca", 1));
    update_sail_check(last, wrong_check(2, "imoca", 2));
    update_sail_check(last, wrong_check(2, "imoca", 3));
    EXPECT_EQ(last->since, Instant{std::chrono::minutes{1}});
    update_sail_check(last, wrong_check(3, "imoca", 4));
    EXPECT_EQ(last->since, Instant{std::chrono::minutes{4}}) << "another sail starts again";
    update_sail_check(last, wrong_check(3, "class40", 5));
    EXPECT_EQ(last->since, Instant{std::chrono::minutes{5}}) << "another model starts again";
    update_sail_check(last, wrong_check(3, "class40", 6, false));
    EXPECT_FALSE(last->since);
    // Having no check clears the state, so the same sail and boat start again at minute 7.
    update_sail_check(last, std::nullopt);
    EXPECT_FALSE(last);
    update_sail_check(last, wrong_check(3, "class40", 7));
    EXPECT_EQ(last->since, Instant{std::chrono::minutes{7}});
}

}  // namespace
}  // namespace mrv::api
