/*
 * Checks which polar payloads are accepted and which message each broken one gets. Every case
 * takes a fresh small payload, applies its edits and runs the check once. The order of the checks
 * is part of what is tested: axes come first, then the sails and their speed tables, the ratios
 * and tolerances, and last the winch data. Many cases break two things at once, so that moving a
 * check changes the message and fails the test.
 */
#include "boat/payload.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "boat_fixture.hpp"
#include "support/non_finite.hpp"

namespace mrv::boat {
namespace {

using testing_support::small_payload;
using Edit = std::function<void(PolarPayload&)>;

using mrv::test_support::kInf;
using mrv::test_support::kNaN;

// Finds a sail by position, not by its id field, so it relies on the payload holding sails 1 to 7
// in order. There is no range check: call it before an edit reorders or removes the sail wanted.
PayloadSail& sail(PolarPayload& p, int id) { return p.sails[static_cast<std::size_t>(id - 1)]; }

// Each edit breaks the checks it names; with several, the first check in order must win.
struct PayloadCase {
    const char* name;
    // Applied in this order to one payload, so a later edit sees the result of the earlier ones.
    std::vector<Edit> edits;
    const char* message;
};

const Edit one_twa = [](PolarPayload& p) { p.twa = {0}; };
// Zero must fail because the ratio has to be above 0. NaN must fail too, so the check has to
// accept only values above 0; a test for values at or below 0 would let NaN through.
const Edit no_speed_ratio = [](PolarPayload& p) { p.global_speed_ratio = 0; };
const Edit zero_max_speed = [](PolarPayload& p) { p.max_speed = 0; };
const Edit jib_lower_case = [](PolarPayload& p) { sail(p, 1).name = "jib"; };
// Dropping one end of the wind range is enough to make the payload legacy, and flat timers are
// then required.
const Edit no_wind_range = [](PolarPayload& p) { p.winch.lws.reset(); };
// Strips the flat timer and ratio from all three manoeuvres. Used with no_wind_range, the message
// names the tack, which is checked first.
const Edit no_flat = [](PolarPayload& p) {
    for (WinchManeuver* m : {&p.winch.tack, &p.winch.gybe, &p.winch.sail_change}) {
        m->std_timer_sec.reset();
        m->std_ratio.reset();
    }
};

TEST(CheckPolar, EachCheckInOrderAndTheFirstFailingOneWins) {
    // The first edit breaks the check that must win and a further one breaks a later check. For
    // example, one twa value with a speed ratio of 0 reports the axis, which proves that axes are
    // tested before the ratio. Wrong ids are listed sorted: giving the last sail id 0 prints 0 to
    // 6.
    const std::vector<PayloadCase> cases = {
        {"one twa value", {one_twa, no_speed_ratio}, "axes need at least two values (twa 1, tws 3)"},
        {"no tws", {[](PolarPayload& p) { p.tws.clear(); }}, "axes need at least two values (twa 5, tws 0)"},
        {"twa from 0.5",
         {[](PolarPayload& p) { p.twa[0] = 0.5; }, jib_lower_case},
         "the twa axis must start at 0, not 0.5"},
        {"twa from NaN", {[](PolarPayload& p) { p.twa[0] = kNaN; }}, "the twa axis must start at 0, not NaN"},
        {"twa repeated",
         {[](PolarPayload& p) {
              // Equal neighbours already break the strict order. A NaN inside the axis fails the
              // same way because comparing with it is false, while an infinite last value is still
              // increasing and needs its own check.
              p.twa = {0, 30, 30, 120, 180};
          },
          [](PolarPayload& p) { p.tws[0] = 1; }},
         "the twa axis is not strictly increasing: [0.0, 30.0, 30.0, 120.0, 180.0]"},
        {"twa with a NaN",
         {[](PolarPayload& p) { p.twa[2] = kNaN; }},
         "the twa axis is not strictly increasing: [0.0, 60.0, NaN, 120.0, 180.0]"},
        {"twa ending infinite", {[](PolarPayload& p) { p.twa[4] = kInf; }}, "the twa axis has a non-finite value"},
        {"tws from 1", {[](PolarPayload& p) { p.tws[0] = 1; }, zero_max_speed}, "the tws axis must start at 0, not 1"},
        {"tws decreasing",
         {[](PolarPayload& p) {
             // The first value is 0 and the length is fine, so only the order can fail here.
             p.tws = {0, 20, 10};
         }},
         "the tws axis is not strictly increasing: [0.0, 20.0, 10.0]"},
        {"tws ending infinite", {[](PolarPayload& p) { p.tws[2] = kInf; }}, "the tws axis has a non-finite value"},
        {"twa to 180.5",
         {[](PolarPayload& p) { p.twa[4] = 180.5; }, [](PolarPayload& p) { p.sails.pop_back(); }},
         "the twa axis goes beyond 180°"},
        {"six sails", {[](PolarPayload& p) { p.sails.pop_back(); }, jib_lower_case}, "expected 7 sails, found 6"},
        {"two sails 3",
         {[](PolarPayload& p) { sail(p, 4).id = 3; }},
         "sail ids must be 1 to 7, found [1, 2, 3, 3, 5, 6, 7]"},
        {"a sail 0",
         {[](PolarPayload& p) { sail(p, 7).id = 0; }},
         "sail ids must be 1 to 7, found [0, 1, 2, 3, 4, 5, 6]"},
        {"jib in lower case",
         {jib_lower_case, no_speed_ratio},
         R"(sail 1 is named "jib", expected "Jib" (run the importer to normalise))"},
        {"15 rows of 16, in sail order",
         {[](PolarPayload& p) {
             // Two sails lose a row and the earlier one is reported. Each sail is checked in full
             // before the next, which is why an infinite speed in sail 1 also wins over a short
             // row in sail 2.
             sail(p, 3).speed.pop_back();
             sail(p, 5).speed.pop_back();
         }},
         "sail Staysail: 4 rows for 5 twa values"},
        {"a short row",
         {[](PolarPayload& p) { sail(p, 2).speed[2].pop_back(); }, zero_max_speed},
         "sail Spi, twa 90: 2 columns for 3 tws values"},
        {"a long row",
         {[](PolarPayload& p) { sail(p, 6).speed[4].push_back(1); }},
         "sail HeavyGnk, twa 180: 4 columns for 3 tws values"},
        {"a NaN speed",
         {[](PolarPayload& p) { sail(p, 1).speed[1][2] = kNaN; }},
         "sail Jib, twa 60: a speed is not finite"},
        {"an infinite speed after a short row of a later sail",
         {[](PolarPayload& p) { sail(p, 1).speed[3][1] = kInf; }, [](PolarPayload& p) { sail(p, 2).speed[0].clear(); }},
         "sail Jib, twa 120: a speed is not finite"},
        {"speed ratio 0", {no_speed_ratio, zero_max_speed}, "globalSpeedRatio must be positive"},
        {"speed ratio NaN",
         {[](PolarPayload& p) { p.global_speed_ratio = kNaN; }},
         "globalSpeedRatio must be positive"},
        {"hull below 1", {[](PolarPayload& p) { p.hull_ratio = 0.99; }}, "foil and hull ratios must be at least 1"},
        {"foil NaN", {[](PolarPayload& p) { p.foil.ratio = kNaN; }}, "foil and hull ratios must be at least 1"},
        {"twa ramp below 0",
         {[](PolarPayload& p) { p.foil.twa_merge = 81; }, zero_max_speed},
         "the foil ramps start below 0"},
        {"tws ramp below 0", {[](PolarPayload& p) { p.foil.tws_merge = 16.5; }}, "the foil ramps start below 0"},
        {"bad below 1",
         {[](PolarPayload& p) { p.bad_sail_tolerance = 0.5; }, zero_max_speed},
         "sail tolerances must be at least 1"},
        {"change below 1",
         {[](PolarPayload& p) { p.auto_sail_change_tolerance = 0.999; }},
         "sail tolerances must be at least 1"},
        {"max speed 0", {zero_max_speed, no_wind_range, no_flat}, "maxSpeed must be positive"},
        {"max speed NaN", {[](PolarPayload& p) { p.max_speed = kNaN; }}, "maxSpeed must be positive"},
        {"wind range 10 to 10", {[](PolarPayload& p) { p.winch.hws = 10; }}, "winch.lws must be below winch.hws"},
        {"wind range 30 to 10",
         {[](PolarPayload& p) { p.winch.lws = 30, p.winch.hws = 10; }},
         "winch.lws must be below winch.hws"},
        {"no wind range, no flat timers",
         {no_wind_range, no_flat},
         "legacy format: winch.tack lacks stdTimerSec or stdRatio"},
        {"a gybe without its standard curve and flat ratio",
         {[](PolarPayload& p) {
             // The wind range is still present here, so a lost standard curve is by itself enough
             // to require flat data. The flat timer remains, which shows that the ratio and the
             // timer are both needed.
             p.winch.gybe.standard.reset();
             p.winch.gybe.std_ratio.reset();
         }},
         "legacy format: winch.gybe lacks stdTimerSec or stdRatio"},
        {"legacy, the sail change's flat timer missing",
         {no_wind_range, [](PolarPayload& p) { p.winch.sail_change.std_timer_sec.reset(); }},
         "legacy format: winch.sailChange lacks stdTimerSec or stdRatio"},
    };
    for (const PayloadCase& c : cases) {
        // A fresh payload for each case keeps one case's edits out of the next.
        PolarPayload p = small_payload();
        for (const Edit& e : c.edits) e(p);
        const auto r = check_polar(p);
        // The fatal assertion stops the test before error() is read from a result that holds none.
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error().chain(), c.message) << c.name;
    }
}

// Pins the tolerated input, so that tightening a check is a deliberate change. Sail ids must be
// complete but may come in any order, and max_speed may be absent although 0 is refused.
TEST(CheckPolar, PassesWhatItDoesNotTest) {
    const std::vector<std::pair<const char*, Edit>> cases = {
        {"as made", [](PolarPayload&) {}},
        {"sails in another order", [](PolarPayload& p) { std::ranges::reverse(p.sails); }},
        {"negative speeds",
         [](PolarPayload& p) {
             // Three values match the three tws columns, so only the sign is unusual; speeds must
             // be finite, not positive.
             sail(p, 2).speed[1] = {0, -0.38, -0.2};
         }},
        {"a last twa of 180 and a tws beyond 70", [](PolarPayload& p) { p.tws[2] = 75; }},
        {"the foil band backwards", [](PolarPayload& p) { p.foil.twa_min = 160, p.foil.twa_max = 80; }},
        {"no cap", [](PolarPayload& p) { p.max_speed.reset(); }},
        {"legacy with every flat timer", [](PolarPayload& p) { p.winch.hws.reset(); }},
        {"no pro curves", [](PolarPayload& p) { p.winch.tack.pro.reset(); }},
        {"odd ice ratio and polar id", [](PolarPayload& p) { p.ice_speed_ratio = -1, p.polar_id = 0; }},
    };
    for (const auto& [name, edit] : cases) {
        PolarPayload p = small_payload();
        edit(p);
        const auto r = check_polar(p);
        // GoogleTest evaluates the streamed text only on failure, so error() is not read from a
        // successful result.
        EXPECT_TRUE(r.has_value()) << name << ": " << r.error().chain();
    }
}

}  // namespace
}  // namespace mrv::boat
