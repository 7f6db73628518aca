/*
 * Checks the stamina curves of two packaged rule sets, vr-v2 and vr-v1, against values worked out
 * by hand. The tests are tables of inputs run through the wind factor, impact and recovery
 * functions, with inputs beyond both ends of a curve to pin the clamping. Where both rule sets
 * appear, the same inputs show which options a set ignores.
 */
#include "boat/stamina.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "penalty_fixture.hpp"

namespace mrv::boat {
namespace {

using namespace testing_support;

// The function-local static loads the rules on the first call and keeps them, so the returned
// reference stays good across tests.
const GameRules& v2() {
    static const auto rules = packaged_game_rules("vr-v2");
    return *rules;
}

const GameRules& v1() {
    static const auto rules = packaged_game_rules("vr-v1");
    return *rules;
}

struct WindCase {
    double tws;
    Options options;
    double v2_factor;
    double v1_factor;
};

TEST(StaminaWindFactor, PlainAndJacketTables) {
    // vr-v1 has no jacket table: the option changes nothing there.
    const WindCase cases[] = {
        {0, 0, 1, 1},
        {10, 0, 1.2, 1.2},
        {20, 0, 1.5, 1.5},
        {25, 0, 1.75, 1.75},
        {30, 0, 2, 2},
        {45, 0, 2, 2},
        {-3, 0, 1, 1},
        {10, kOptionJacket, 1, 1.2},
        {20, kOptionJacket, 1.2, 1.5},
        {25, kOptionJacket, 1.5, 1.75},
        {45, kOptionJacket, 1.8, 2},
        {20, kAllOptions & ~kOptionJacket, 1.5, 1.5},
    };
    for (const WindCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tws " << c.tws << " options " << c.options);
        EXPECT_DOUBLE_EQ(stamina_wind_factor(v2(), c.tws, c.options), c.v2_factor);
        EXPECT_DOUBLE_EQ(stamina_wind_factor(v1(), c.tws, c.options), c.v1_factor);
    }
}

TEST(StaminaImpact, ClampedStaminaOnTheImpactTable) {
    // The impact falls by 0.015 a point: 80 gives 2 - 80 * 0.015 = 0.8, while -5 and 150 take the
    // end values.
    const std::pair<double, double> cases[] = {{0, 2}, {50, 1.25}, {100, 0.5}, {-5, 2}, {150, 0.5}, {80, 0.8}};
    for (auto [stamina, impact] : cases) {
        EXPECT_DOUBLE_EQ(stamina_impact(v2(), stamina), impact) << "stamina " << stamina;
    }
}

struct RecoveryCase {
    double tws;
    Options options;
    double minutes;
};

TEST(RecoveryMinutesPerPoint, FiveToFifteenMinutesAlongTheShape) {
    // 1 point per 5 minutes at 0 kt up to 15 at 30 kt, smootherstep between; the lounge takes
    // 0.8 of it.
    const RecoveryCase cases[] = {
        {0, 0, 5},
        {-4, 0, 5},
        {7.5, 0, 5 + 10 * 0.103515625},
        {15, 0, 10},
        {30, 0, 15},
        {50, 0, 15},
        {0, kOptionLounge, 4},
        {15, kOptionLounge, 8},
        {30, kOptionLounge, 12},
        {15, kAllOptions & ~kOptionLounge, 10},
    };
    // At 7.5 kt the fraction is 0.25, and 6t^5 - 15t^4 + 10t^3 gives 0.103515625.
    for (const RecoveryCase& c : cases) {
        EXPECT_DOUBLE_EQ(recovery_minutes_per_point(v2(), c.tws, c.options), c.minutes)
            << "tws " << c.tws << " options " << c.options;
    }
}

TEST(RecoveryMinutesPerPoint, OlderRulesFollowThePenaltyPolynomialOverTheirOwnWinds) {
    // vr-v1: 5 minutes at or below 10 kt, 15 at or above 30 kt, the penalty polynomial between;
    // no lounge factor.
    EXPECT_DOUBLE_EQ(recovery_minutes_per_point(v1(), 5, 0), 5);
    EXPECT_DOUBLE_EQ(recovery_minutes_per_point(v1(), 30, 0), 15);
    EXPECT_DOUBLE_EQ(recovery_minutes_per_point(v1(), 30, kOptionLounge), 15);
    // The expected value uses the same curve helper, so the strict bounds make sure that 20 kt
    // really falls between the two end values.
    const double t = curve_fraction(v1().penalty_shape, 20, 10, 30);
    EXPECT_GT(t, 0.0);
    EXPECT_LT(t, 1.0);
    EXPECT_DOUBLE_EQ(recovery_minutes_per_point(v1(), 20, 0), 5 + 10 * t);
}

}  // namespace
}  // namespace mrv::boat
