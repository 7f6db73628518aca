/*
 * Checks the duration, ratio and stamina cost worked out for a boat's manoeuvres, alone and in a
 * list. Two boats serve the penalty tests: one whose timers follow wind and stamina, and one
 * marked legacy that answers flat timers. Single penalties are pinned first, and the list tests
 * then build on the same numbers, adding durations and keeping the lowest ratio. Stamina cost is a
 * separate calculation with its own table of cases. The boats are shared and const, so the tests
 * can run in any order.
 */
#include "boat/maneuver_penalty.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "penalty_fixture.hpp"

namespace mrv::boat {
namespace {

using namespace testing_support;

// The function-local static loads the boat on the first call and reuses it afterwards. The case
// tables hold plain values only, so no polar is read while GoogleTest registers the tests.
const Boat& curved_boat() {
    static const BoatPtr boat = boat_from_file(maneuver_polar(true), packaged_game_rules("vr-v2"));
    return *boat;
}

// Same rules as the curved boat but the other polar variant, which sets the legacy flag. It still
// carries standard curves, so a test can tell whether they are ignored.
const Boat& legacy_boat() {
    static const BoatPtr boat = boat_from_file(maneuver_polar(false), packaged_game_rules("vr-v2"));
    return *boat;
}

// One row of the table, filled by position, so the field order must match the initialisers below.
// The name becomes the test's suffix and must be unique, with letters, digits and underscores
// only. Stamina is a percentage; curve is the place between the low timer (0) and the high one
// (1), and impact is the stamina multiplier.
struct CurveCase {
    const char* name;
    Maneuver maneuver;
    float tws;
    Options options;
    float stamina;
    float seconds;
    float ratio;
    float curve;
    float impact;
};

// Holds no state; it only ties the suite name to its parameter type so that the table and the
// TEST_P body find each other.
class PenaltyCurveCases : public ::testing::TestWithParam<CurveCase> {};

// Durations of 300 s to 660 s between 10 and 30 kt, stretched by stamina: impact 2 at 0 %,
// 1.25 at 50 %, 0.5 at 100 %. Every expected value is exact in f32.
INSTANTIATE_TEST_SUITE_P(
    Tack, PenaltyCurveCases,
    ::testing::Values(
        CurveCase{"calm_is_the_low_timer", Maneuver::Tack, 0, kNone, 50, 375, 0.5f, 0, 1.25f},
        CurveCase{"low_threshold", Maneuver::Tack, 10, kNone, 50, 375, 0.5f, 0, 1.25f},
        CurveCase{"midway_full_stamina", Maneuver::Tack, 20, kNone, 100, 240, 0.5f, 0.5f, 0.5f},
        CurveCase{"midway_half_stamina", Maneuver::Tack, 20, kNone, 50, 600, 0.5f, 0.5f, 1.25f},
        CurveCase{"midway_no_stamina", Maneuver::Tack, 20, kNone, 0, 960, 0.5f, 0.5f, 2},
        CurveCase{"stamina_below_0_counts_as_0", Maneuver::Tack, 20, kNone, -5, 960, 0.5f, 0.5f, 2},
        CurveCase{"stamina_above_100_counts_as_100", Maneuver::Tack, 20, kNone, 150, 240, 0.5f, 0.5f, 0.5f},
        // smootherstep(0.25) = 0.103515625: (360 × t + 300) × 0.5
        CurveCase{"quarter_way_follows_the_shape", Maneuver::Tack, 15, kNone, 100, 168.6328125f, 0.5f, 0.103515625f,
                  0.5f},
        CurveCase{"high_threshold", Maneuver::Tack, 30, kNone, 50, 825, 0.5f, 1, 1.25f},
        CurveCase{"beyond_the_high_threshold", Maneuver::Tack, 45, kNone, 50, 825, 0.5f, 1, 1.25f},
        CurveCase{"gybe_reads_its_own_rule", Maneuver::Gybe, 20, kNone, 100, 240, 0.5f, 0.5f, 0.5f},
        CurveCase{"winch_takes_the_pro_ratio", Maneuver::Tack, 20, kOptionWinch, 100, 240, 0.7f, 0.5f, 0.5f},
        // Sail change 420 s to 600 s at 0.4; pro 300 s to 480 s at 0.6.
        CurveCase{"sail_change", Maneuver::SailChange, 20, kNone, 100, 255, 0.4f, 0.5f, 0.5f},
        CurveCase{"sail_change_winch_takes_the_pro_curve", Maneuver::SailChange, 20, kOptionWinch, 100, 195, 0.6f, 0.5f,
                  0.5f},
        // 255 × 0.8f rounds to 204 in f32.
        CurveCase{"furler_shortens_a_sail_change", Maneuver::SailChange, 20, kOptionFurler, 100, 204, 0.4f, 0.5f, 0.5f},
        CurveCase{"furler_leaves_a_tack_alone", Maneuver::Tack, 20, kOptionFurler, 100, 240, 0.5f, 0.5f, 0.5f},
        CurveCase{"options_without_effect", Maneuver::Tack, 20, kAllOptions & ~kOptionWinch, 100, 240, 0.5f, 0.5f,
                  0.5f}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_P(PenaltyCurveCases, DurationRatioAndParts) {
    const CurveCase& c = GetParam();
    // The duration is (low + (high - low) × curve) × impact, then the furler's factor for a sail
    // change. With the furler at 20 kt and full stamina: (420 + 180 × 0.5) × 0.5 = 255, and 255 ×
    // 0.8 = 204.
    const Penalty p = maneuver_penalty(curved_boat(), c.maneuver, c.tws, c.options, c.stamina);
    // Exact equality is intended: the inputs were picked so that f32 gives these values.
    // Reordering the arithmetic may change the last bit and fail here.
    EXPECT_EQ(p.seconds, c.seconds);
    EXPECT_EQ(p.ratio, c.ratio);
    EXPECT_EQ(p.curve, c.curve);
    EXPECT_EQ(p.impact, c.impact);
    EXPECT_FALSE(p.legacy);
    const ManeuverRule& rule = maneuver_rule(curved_boat(), c.maneuver);
    // The winch alone decides which curve is used. Both optionals are dereferenced unchecked, so
    // the curved boat must have the curve that each case selects.
    const PenaltyCurve& used = (c.options & kOptionWinch) != 0 ? *rule.pro : *rule.standard;
    // The reported timers are the raw ends of the curve, before stamina or furler. The furler's
    // sail change still reports 420 and 600 although it lasts 204 s.
    EXPECT_EQ(p.timer_lw, used.low_seconds);
    EXPECT_EQ(p.timer_hw, used.high_seconds);
}

// The winds lie below, between and above the curve's thresholds, and the stamina values are both
// extremes. Only the winch changes the answer, from 240 s at 0.45 to 150 s at 0.65; the furler
// does not shorten a legacy sail change.
TEST(ManeuverPenalty, LegacyBoatAnswersItsFlatTimerWhateverTheWindAndStamina) {
    const Boat& boat = legacy_boat();
    ASSERT_TRUE(boat.legacy);
    ASSERT_TRUE(boat.tack.standard.has_value());  // curves are there, and not used
    struct Case {
        Maneuver maneuver;
        Options options;
        float seconds;
        float ratio;
    };
    const std::vector<Case> cases = {
        {Maneuver::Tack, kNone, 240, 0.45f},
        {Maneuver::Gybe, kNone, 240, 0.45f},
        {Maneuver::Tack, kOptionWinch, 150, 0.65f},
        {Maneuver::SailChange, kOptionFurler, 240, 0.45f},
        {Maneuver::SailChange, kOptionFurler | kOptionWinch, 150, 0.65f},
    };
    for (const Case& c : cases) {
        for (float tws : {0.0f, 20.0f, 45.0f}) {
            for (float stamina : {0.0f, 100.0f}) {
                SCOPED_TRACE(::testing::Message() << maneuver_key(c.maneuver) << " options " << c.options << " tws "
                                                  << tws << " stamina " << stamina);
                const Penalty p = maneuver_penalty(boat, c.maneuver, tws, c.options, stamina);
                EXPECT_EQ(p.seconds, c.seconds);
                EXPECT_EQ(p.ratio, c.ratio);
                EXPECT_EQ(p.timer_lw, c.seconds);
                EXPECT_EQ(p.timer_hw, c.seconds);
                EXPECT_EQ(p.curve, 0.0f);
                EXPECT_EQ(p.impact, 1.0f);
                EXPECT_TRUE(p.legacy);
            }
        }
    }
}

TEST(CombinedPenalty, AddsDurationsKeepsTheLowerRatioAndTheFirstCurve) {
    // At 15 kt and full stamina the tack lasts (360 × 0.103515625 + 300) × 0.5 = 168.6328125 s
    // and the sail change (180 × 0.103515625 + 420) × 0.5 = 219.31640625 s.
    const std::vector<Maneuver> tack_and_change = {Maneuver::Tack, Maneuver::SailChange};
    // Ratio 0.4 is the lower of 0.5 and 0.4, and comes from the second entry here. Both low timers
    // and both high timers are summed, giving 720 and 1260, while impact stays 0.5 because it
    // depends on stamina and is not added up.
    const Penalty p = combined_penalty(curved_boat(), tack_and_change, 15, kNone, 100);
    EXPECT_EQ(p.seconds, 168.6328125f + 219.31640625f);
    EXPECT_EQ(p.ratio, 0.4f);
    EXPECT_EQ(p.timer_lw, 300.0f + 420.0f);
    EXPECT_EQ(p.timer_hw, 660.0f + 600.0f);
    EXPECT_EQ(p.curve, 0.103515625f);
    EXPECT_EQ(p.impact, 0.5f);
    EXPECT_FALSE(p.legacy);

    const std::vector<Maneuver> change_then_tack = {Maneuver::SailChange, Maneuver::Tack};
    // With the order swapped, the lower ratio now comes from the first entry and must still win.
    // The furler's 0.8 applies to the sail change's share before the sum, and not to the tack's
    // 168.6328125 s.
    const Penalty q = combined_penalty(curved_boat(), change_then_tack, 15, kOptionFurler, 100);
    EXPECT_EQ(q.seconds, 219.31640625f * 0.8f + 168.6328125f);
    EXPECT_EQ(q.ratio, 0.4f);

    const std::vector<Maneuver> one = {Maneuver::Gybe};
    // A list of one must equal the direct call, so combining starts from values that leave a
    // single penalty unchanged.
    const Penalty single = combined_penalty(curved_boat(), one, 20, kOptionWinch, 50);
    const Penalty alone = maneuver_penalty(curved_boat(), Maneuver::Gybe, 20, kOptionWinch, 50);
    EXPECT_EQ(single.seconds, alone.seconds);
    EXPECT_EQ(single.ratio, alone.ratio);
    EXPECT_EQ(single.curve, alone.curve);
}

TEST(CombinedPenalty, EmptyListIsNoPenaltyWithTheBoatsLegacyFlag) {
    // Nothing to do costs no time and keeps full ratio. Stamina 0 would give impact 2 on the
    // curved boat if a manoeuvre were present; with none, impact stays at the neutral 1. Only the
    // legacy flag still depends on the boat.
    for (const Boat* boat : {&curved_boat(), &legacy_boat()}) {
        const Penalty p = combined_penalty(*boat, {}, 20, kAllOptions, 0);
        EXPECT_EQ(p.seconds, 0.0f);
        EXPECT_EQ(p.ratio, 1.0f);
        EXPECT_EQ(p.timer_lw, 0.0f);
        EXPECT_EQ(p.timer_hw, 0.0f);
        EXPECT_EQ(p.curve, 0.0f);
        EXPECT_EQ(p.impact, 1.0f);
        EXPECT_EQ(p.legacy, boat->legacy);
    }
}

TEST(CombinedPenalty, LegacyListTakesTheFlatTimers) {
    const std::vector<Maneuver> gybe_and_change = {Maneuver::Gybe, Maneuver::SailChange};
    // Two flat winch timers of 150 s add up to 300 s, and stamina 0 does not stretch them.
    const Penalty p = combined_penalty(legacy_boat(), gybe_and_change, 20, kOptionWinch, 0);
    EXPECT_EQ(p.seconds, 300.0f);
    EXPECT_EQ(p.ratio, 0.65f);
    EXPECT_TRUE(p.legacy);
    EXPECT_EQ(p.impact, 1.0f);
}

// Wind is a double here, unlike the float in the penalty table.
struct CostCase {
    const char* name;
    Maneuver maneuver;
    double tws;
    Options options;
    double points;
};

class StaminaCostCases : public ::testing::TestWithParam<CostCase> {};

// The boat's coefficient is 1.2 (its polar id under the packaged rules); the wind factor at
// 20 kt is 1.5, the jacket's 1.2; the furler takes 0.8 off a sail change's cost.
INSTANTIATE_TEST_SUITE_P(PackagedRules, StaminaCostCases,
                         ::testing::Values(CostCase{"tack", Maneuver::Tack, 20, kNone, 18},
                                           CostCase{"tack_with_jacket", Maneuver::Tack, 20, kOptionJacket, 14.4},
                                           CostCase{"gybe_in_calm", Maneuver::Gybe, 0, kNone, 12},
                                           CostCase{"gybe_beyond_the_table", Maneuver::Gybe, 45, kNone, 24},
                                           CostCase{"sail_change", Maneuver::SailChange, 20, kNone, 36},
                                           CostCase{"sail_change_with_furler", Maneuver::SailChange, 20, kOptionFurler,
                                                    28.8},
                                           CostCase{"sail_change_with_furler_and_jacket", Maneuver::SailChange, 20,
                                                    kOptionFurler | kOptionJacket, 23.04},
                                           CostCase{"tack_with_furler", Maneuver::Tack, 20, kOptionFurler, 18}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Cost is a base amount × coefficient × wind factor × furler factor. A tack at 20 kt gives 10 ×
// 1.2 × 1.5 = 18. The jacket replaces the wind factor 1.5 by 1.2, hence 14.4. A sail change has
// base 20, so furler and jacket together give 20 × 1.2 × 1.2 × 0.8 = 23.04.
TEST_P(StaminaCostCases, Points) {
    const CostCase& c = GetParam();
    ASSERT_EQ(curved_boat().stamina_coefficient, 1.2f);
    // The coefficient is held in f32, so the product is off 1.2 by its rounding.
    EXPECT_NEAR(maneuver_stamina_cost(curved_boat(), c.maneuver, c.tws, c.options), c.points, 1e-5);
}

TEST(ManeuverKey, JsonKeys) {
    EXPECT_EQ(maneuver_key(Maneuver::Tack), "tack");
    EXPECT_EQ(maneuver_key(Maneuver::Gybe), "gybe");
    // This key is camel case, so it cannot be had by lower-casing the enumerator's name.
    EXPECT_EQ(maneuver_key(Maneuver::SailChange), "sailChange");
}

}  // namespace
}  // namespace mrv::boat
