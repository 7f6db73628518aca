/*
 * Checks build_boat, which joins an index entry, a polar payload, the polar's text and the game
 * rules into one Boat. Most tests take the fixture's small payload, apply one edit through
 * build_with and look at what the built boat made of it. They cover rounding to float, the order
 * of the sail tables, the choice between legacy and current format, the fallbacks for missing
 * timers and wind bounds, and the refusals.
 */
#include "boat/boat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "boat_fixture.hpp"

namespace mrv::boat {
namespace {

using namespace testing_support;
using Edit = std::function<void(PolarPayload&)>;

// Each call edits its own fresh payload, so cases cannot affect one another. The polar text is
// left empty because only the first test, which calls build_boat itself, looks at it. A successful
// result holds a pointer to the boat, hence the (*b)-> in the tests.
Result<BoatPtr> build_with(const Edit& edit) {
    PolarPayload p = small_payload();
    edit(p);
    return build_boat(boat_entry(), p, JsonText{}, game_rules_v2());
}

// Applies the same edit to all three maneuvers, so a default cannot be hidden by a value left
// behind in one of them.
void each_maneuver(PolarPayload& p, const std::function<void(WinchManeuver&)>& f) {
    f(p.winch.tack);
    f(p.winch.gybe);
    f(p.winch.sail_change);
}

TEST(BuildBoat, KeepsTheEntryTheRulesAndTheRoundedPolar) {
    PolarPayload p = small_payload();
    // 9.1 and 0.3 have no exact binary form, so their double and float values differ. Comparing
    // with 9.1f and 0.3f below proves that the boat stores the rounded float.
    p.max_speed = 9.1;
    p.ice_speed_ratio = 0.3;
    auto rules = game_rules_v2();
    // The text is kept as given: key order and number forms are what an endpoint echoes.
    const JsonText text{R"({"speed": 1.0, "format": "mrv-polar/1"})"};
    const auto built = build_boat(boat_entry(), p, text, rules);
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    const Boat& b = **built;
    EXPECT_EQ(b.entry.id, "imoca");
    EXPECT_EQ(b.label, "test");
    EXPECT_EQ(b.polar_id, 4u);
    EXPECT_EQ(b.game_rules, rules);
    EXPECT_EQ(*b.polar_text, text);
    EXPECT_EQ(b.twa, (std::vector<float>{0, 60, 90, 120, 180}));
    EXPECT_EQ(b.tws, (std::vector<float>{0, 10, 20}));
    EXPECT_EQ(b.max_speed, 9.1f);
    EXPECT_EQ(b.ice_speed_ratio, 0.3f);
    EXPECT_EQ(b.change_above, 1.014f);
    EXPECT_EQ(b.bad_above, 1.02f);
    EXPECT_EQ(b.hull_polish_gain, 1.003f);
    EXPECT_EQ(b.foil_gain, 1.04f);
    const float inf = std::numeric_limits<float>::infinity();
    // The 0 and the infinity close the list at both ends, so an angle or wind speed of zero or
    // more has a point at or below it and one above it.
    EXPECT_EQ(b.foil_twa_points, (std::array<float, 6>{0, 70, 80, 160, 170, inf}));
    EXPECT_EQ(b.foil_tws_points, (std::array<float, 6>{0, 11, 16, 35, 40, inf}));
    EXPECT_EQ(b.wind_range, (std::pair<float, float>{10, 30}));
    EXPECT_FALSE(b.legacy);
    // Both curves are optional and are dereferenced below, so the test has to stop here if either
    // is missing.
    ASSERT_TRUE(b.tack.standard && b.tack.pro);
    EXPECT_EQ(b.tack.standard->low_seconds, 300);
    EXPECT_EQ(b.tack.standard->high_seconds, 600);
    EXPECT_EQ(b.tack.standard->speed, 0.5f);
    EXPECT_EQ(b.tack.pro->low_seconds, 200);
    EXPECT_EQ(b.tack.pro->speed, 0.7f);
    // The flat pro timer is kept apart from the pro curve: 75 s here against the 200 s at the
    // curve's low end.
    EXPECT_EQ(b.tack.flat_pro.seconds, 75);
    EXPECT_EQ(b.top_table_speed, 10);
    EXPECT_EQ(b.stamina_coefficient, 1.2f);
    EXPECT_EQ(b.stamina_source, "polarId");
    EXPECT_TRUE(b.stamina_coefficient_known);
    // Rows joined: cell (r, c) of a table is at r * 3 + c.
    EXPECT_EQ(b.sails[1].size(), 15u);
    // With three wind speeds per row, cell (3, 2) is at 3 * 3 + 2 = 11 and cell (1, 1) at 4, both
    // inside the 5 * 3 = 15 cells.
    EXPECT_EQ(b.table_cell(Sail::Spi, 3, 2), 10);
    EXPECT_EQ(b.table_cell(Sail::Code0, 1, 1), 6.09f);
}

TEST(BuildBoat, TablesAreOrderedByIdWhateverTheModelsOrder) {
    // Reversing the payload's sails must not change what is read by sail name. A table placed by
    // its position in the payload would give another sail's speeds.
    const auto b = build_with([](PolarPayload& p) { std::ranges::reverse(p.sails); });
    ASSERT_TRUE(b.has_value()) << b.error().chain();
    EXPECT_EQ((*b)->table_cell(Sail::Jib, 2, 1), 7);
    EXPECT_EQ((*b)->table_cell(Sail::Spi, 3, 2), 10);
    EXPECT_EQ((*b)->table_cell(Sail::LightGnk, 1, 1), 1);
}

TEST(BuildBoat, TopTableSpeedIsAtLeastZero) {
    const auto b = build_with([](PolarPayload& p) {
        // With each cell at -0.5 the largest table speed would be -0.5, so the expected 0 can only
        // come from a lower bound.
        for (PayloadSail& s : p.sails) {
            for (auto& row : s.speed) std::ranges::fill(row, -0.5);
        }
    });
    ASSERT_TRUE(b.has_value()) << b.error().chain();
    EXPECT_EQ((*b)->top_table_speed, 0);
}

TEST(BuildBoat, FormatTimersAndTheirDefaults) {
    struct Case {
        const char* name;
        Edit edit;
        bool legacy;
        FlatTimer flat_standard;
        FlatTimer flat_pro;
        std::pair<float, float> wind_range;
    };
    // A boat is legacy when a wind bound is missing or when a single maneuver has no standard
    // curve. Each wind bound falls back on its own, low to 10 and high to 30, so a low bound of 12
    // without a high one gives 12 to 30.
    const std::vector<Case> cases = {
        {"current", [](PolarPayload&) {}, false, {300, 0.5f}, {75, 0.5f}, {10, 30}},
        {"no wind range: legacy whatever the curves",
         [](PolarPayload& p) { p.winch.lws.reset(), p.winch.hws.reset(); },
         true,
         {300, 0.5f},
         {75, 0.5f},
         {10, 30}},
        {"no high wind bound",
         [](PolarPayload& p) { p.winch.lws = 12, p.winch.hws.reset(); },
         true,
         {300, 0.5f},
         {75, 0.5f},
         {12, 30}},
        {"one maneuver without its standard curve",
         [](PolarPayload& p) { p.winch.sail_change.standard.reset(); },
         true,
         {300, 0.5f},
         {75, 0.5f},
         {10, 30}},
        {"flat pro timer missing: the flat standard one",
         [](PolarPayload& p) {
             each_maneuver(p, [](WinchManeuver& m) {
                 // 240 s and 0.6 differ from the built-in 300 s and 0.5, so the result shows that
                 // the pro timer copied the standard one and did not take the general default.
                 m.std_timer_sec = 240, m.std_ratio = 0.6;
                 m.pro_timer_sec.reset(), m.pro_ratio.reset();
             });
         },
         false,
         {240, 0.6f},
         {240, 0.6f},
         {10, 30}},
        {"flat timers missing: 300 s at 0.5",
         [](PolarPayload& p) {
             each_maneuver(p, [](WinchManeuver& m) {
                 m.std_timer_sec.reset(), m.std_ratio.reset(), m.pro_timer_sec.reset(), m.pro_ratio.reset();
             });
         },
         false,
         {300, 0.5f},
         {300, 0.5f},
         {10, 30}},
        {"only a flat pro speed",
         [](PolarPayload& p) {
             // Seconds and speed fall back separately: the pro speed stays 0.8, while the pro
             // seconds go to the standard timer, which is itself missing and so gives 300.
             each_maneuver(p, [](WinchManeuver& m) {
                 m.std_timer_sec.reset(), m.std_ratio.reset(), m.pro_timer_sec.reset(), m.pro_ratio = 0.8;
             });
         },
         false,
         {300, 0.5f},
         {300, 0.8f},
         {10, 30}},
    };
    for (const Case& c : cases) {
        const auto b = build_with(c.edit);
        ASSERT_TRUE(b.has_value()) << c.name << ": " << b.error().chain();
        // The last argument names the failing case, as all of them share these lines. Only the
        // gybe timers are read.
        EXPECT_EQ((*b)->legacy, c.legacy) << c.name;
        EXPECT_EQ((*b)->gybe.flat_standard.seconds, c.flat_standard.seconds) << c.name;
        EXPECT_EQ((*b)->gybe.flat_standard.speed, c.flat_standard.speed) << c.name;
        EXPECT_EQ((*b)->gybe.flat_pro.seconds, c.flat_pro.seconds) << c.name;
        EXPECT_EQ((*b)->gybe.flat_pro.speed, c.flat_pro.speed) << c.name;
        EXPECT_EQ((*b)->wind_range, c.wind_range) << c.name;
    }
}

TEST(BuildBoat, Refusals) {
    struct Case {
        const char* name;
        Edit edit;
        const char* message;
    };
    // The first case shows that build_boat checks the polar itself and does not rely on an earlier
    // check by its caller. In the second, the wind range and standard curves are still there, so
    // the format counts as current and a pro curve is required.
    const std::vector<Case> cases = {
        {"the polar check again", [](PolarPayload& p) { p.hull_ratio = 0.5; },
         "foil and hull ratios must be at least 1"},
        {"current format without a pro curve", [](PolarPayload& p) { p.winch.gybe.pro.reset(); },
         "current format without std and pro timers"},
    };
    for (const Case& c : cases) {
        const auto b = build_with(c.edit);
        ASSERT_FALSE(b.has_value()) << c.name;
        EXPECT_EQ(b.error().chain(), c.message) << c.name;
    }
    // A legacy polar needs no pro curve.
    EXPECT_TRUE(build_with([](PolarPayload& p) {
                    // Removing the high wind bound makes the polar legacy, which lifts the need
                    // for a pro curve that the refusal above enforces.
                    p.winch.hws.reset();
                    p.winch.gybe.pro.reset();
                }).has_value());
}

TEST(BuildBoat, StaminaCoefficientAssumedIsNotKnown) {
    BoatEntry e = boat_entry();
    // The entry and the payload get the same id, so they agree and the only thing missing is a
    // coefficient for 77. The boat is still built, with a coefficient of 1 and a flag that marks
    // it as assumed.
    e.polar_id = 77;
    PolarPayload p = small_payload();
    p.polar_id = 77;
    const auto b = build_boat(e, p, JsonText{}, game_rules_v2());
    ASSERT_TRUE(b.has_value()) << b.error().chain();
    EXPECT_EQ((*b)->stamina_source, "assumed");
    EXPECT_FALSE((*b)->stamina_coefficient_known);
    EXPECT_EQ((*b)->stamina_coefficient, 1);
}

}  // namespace
}  // namespace mrv::boat
