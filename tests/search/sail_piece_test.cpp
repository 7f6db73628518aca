/*
 * Checks one piece of sailing: sail_piece takes a state, a wind context and an order (a twa or a
 * heading), and its StepResult is compared with answers worked out by hand. state_at builds the
 * state, and context passes it to maneuver_costs before putting round penalties over the result,
 * so a test settles its state before it calls context. The SailPieceBothSpeeds tests run once for
 * each of two kinds of setup and must meet the same expectations in both. The last test covers the
 * table of sines and cosines for twa.
 */
#include "search/sail_piece.hpp"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "geometry/geodesy.hpp"
#include "geometry/trig_table.hpp"
#include "search/internal/sail_piece_parts.hpp"
#include "support/boat_setup_fixture.hpp"
#include "support/non_finite.hpp"

namespace mrv::search {
namespace {

using mrv::test_support::kNaN;

// A state on starboard with the Jib at 10 N, full stamina, no penalty running.
FrontPoint state_at(double twa = 60, bool tack = true) {
    FrontPoint s;
    s.time = 1'000'000;
    s.lat = 10;
    s.lon = 20;
    s.twa = twa;
    // The heading stays 0 whatever twa is passed, so it need not fit the wind; the expected
    // headings come from the order and the context's wind.
    s.heading = 0;
    s.penalty_left = 0;
    s.penalty_ratio = 1;
    s.stamina = 100;
    s.sail = 1;
    // Given apart from twa, so that a test can make the two disagree; true is starboard, the side
    // of a positive twa.
    s.tack = tack;
    return s;
}

// The context of a state in a wind of 15 kt (every sail on its flat part) from `twd`, with
// round penalties: tack 300 s at 0.5, gybe 400 s at 0.6, sail change 200 s at 0.8, and
// stamina costs of 10, 20 and 5 points.
StepContext context(const BoatSetup& s, const FrontPoint& state, double twd = 0) {
    // This fills the whole context, the wind and its sine and cosine included, so the fixed costs
    // must be written after it.
    StepContext c = maneuver_costs(s, state, twd, 15);
    // The entries differ in both time and ratio, so a maneuver charged as another one shows up in
    // the result.
    c.penalties = {StepPenalty{300, 0.5}, StepPenalty{400, 0.6}, StepPenalty{200, 0.8}};
    c.stamina_costs = {10, 20, 5};
    // Without recovery, stamina changes only by the maneuver costs; the tests that need recovery
    // set their own rate.
    c.recovery = 0;
    return c;
}

class SailPieceBothSpeeds : public ::testing::TestWithParam<bool> {
protected:
    [[nodiscard]] BoatSetup setup(boat::Options options = 0, std::uint32_t flags = 0) const {
        return boat_fixture::setup(options, flags, GetParam());
    }
};

// GoogleTest adds this name to each test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Speeds, SailPieceBothSpeeds, ::testing::Values(true, false), [](const auto& case_info) {
    return case_info.param ? std::string("tables") : std::string("polar");
});

struct PenaltyCase {
    std::string name;
    double penalty_left, penalty_ratio;
    double twa;  // the order; the state sails at +60 on starboard
    double dt;
    // Seconds of penalty balance in every row: inside + left = penalty_left + added. ratio_in
    // holds during the penalised part, and ratio_after is what the end state carries, back to 1
    // once no time is left.
    double distance, inside, added, left, ratio_in, ratio_after;
};

// At 10 kt (the Jib, keeping the sail): a running penalty and the maneuvers stacked on it.
TEST_P(SailPieceBothSpeeds, PenaltyEatsPartOrAllOfTheStep) {
    // Penalised seconds count at the lowest ratio in force, the rest in full. running_ends_inside:
    // 300 s at 0.5 and 300 s at 1 make 450 s at 10 kt, which is 1.25 NM. tack_on_running: 100 +
    // 300 = 400 s at 0.5, the lower of 0.7 and 0.5, then 200 s in full. gybe_outlasts: 300 of the
    // 400 s fit in the step, and 100 s remain at 0.6.
    const PenaltyCase cases[] = {
        {"none", 0, 1, 60, 600, 600.0 * 10 / 3600, 0, 0, 0, 1, 1},
        {"running_ends_inside", 300, 0.5, 60, 600, 1.25, 300, 0, 0, 0.5, 1},
        {"running_outlasts", 900, 0.5, 60, 600, 300.0 * 10 / 3600, 600, 0, 300, 0.5, 0.5},
        {"ratio_without_time_is_ignored", 0, 0.3, 60, 600, 600.0 * 10 / 3600, 0, 0, 0, 1, 1},
        {"tack_added", 0, 1, -60, 600, 1.25, 300, 300, 0, 0.5, 1},
        {"tack_on_running_lowest_ratio", 100, 0.7, -60, 600, (200 + 0.5 * 400) * 10 / 3600, 400, 300, 0, 0.5, 1},
        {"gybe_outlasts", 0, 1, -120, 300, 0.6 * 300 * 10 / 3600, 300, 400, 100, 0.6, 0.6},
        {"step_of_zero", 300, 0.5, 60, 0, 0, 0, 0, 300, 0.5, 0.5},
    };
    const BoatSetup s = setup();
    for (const PenaltyCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrontPoint st = state_at();
        st.penalty_left = c.penalty_left;
        st.penalty_ratio = c.penalty_ratio;
        const StepResult r = sail_piece(s, context(s, st), OrderKind::twa, c.twa, kSailModeKeep, c.dt);
        // The reported speed is the boat's speed before the penalty, so it stays 10 even at a
        // ratio of 0.5; only the distance shrinks.
        EXPECT_NEAR(r.speed, 10, 1e-5);
        EXPECT_NEAR(r.distance, c.distance, 1e-5);
        EXPECT_DOUBLE_EQ(r.penalty_inside, c.inside);
        EXPECT_DOUBLE_EQ(r.penalty_added, c.added);
        EXPECT_DOUBLE_EQ(r.end.penalty_left, c.left);
        EXPECT_DOUBLE_EQ(r.ratio, c.ratio_in);
        EXPECT_DOUBLE_EQ(r.end.penalty_ratio, c.ratio_after);
        EXPECT_DOUBLE_EQ(r.end.time, st.time + c.dt);
    }
}

struct TurnCase {
    GybeRule rule;
    double from_twa;
    // Not derived from from_twa, because some rows give a tack that its sign contradicts.
    bool from_tack;
    double to_twa;
    std::uint8_t bits;
    bool tack_after;
};

TEST_P(SailPieceBothSpeeds, TellsTacksFromGybesByEitherRule) {
    using enum GybeRule;
    // end_angle calls a change of tack a gybe when the new |twa| is at least 90. turn adds the old
    // and new |twa| and calls it a gybe above 180, where the shorter turn leads through the stern:
    // 150 to -150 adds up to 300, a turn of only 60 degrees downwind.
    const TurnCase cases[] = {
        {end_angle, 45, true, -45, kManeuverBitTack, false},
        {turn, 45, true, -45, kManeuverBitTack, false},
        {end_angle, 150, true, -150, kManeuverBitGybe, false},
        {turn, 150, true, -150, kManeuverBitGybe, false},
        {end_angle, 40, true, -100, kManeuverBitGybe, false},  // |-100| >= 90
        {turn, 40, true, -100, kManeuverBitTack, false},  // 40 + 100 <= 180
        {end_angle, 80, true, -100, kManeuverBitGybe, false},
        {turn, 80, true, -100, kManeuverBitTack, false},  // 180 is not above 180
        {turn, 85, true, -100, kManeuverBitGybe, false},
        {end_angle, -60, false, 90, kManeuverBitGybe, true},  // exactly 90 counts
        {end_angle, -60, false, 89.9, kManeuverBitTack, true},
        {end_angle, 60, true, 120, 0, true},  // same tack
        // On the wind's line the tack stays, even when it disagrees with the last twa.
        {end_angle, 60, true, 0, 0, true},
        {end_angle, -60, false, 180, 0, false},
        {turn, 60, false, 180, 0, false},
        {turn, -60, true, -180, 0, true},  // -180 is 180
        {end_angle, -60, true, 0, 0, true},
        {end_angle, 30, true, 330, kManeuverBitTack, false},  // brought into (-180, 180]: -30
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.rule)) + " " + std::to_string(c.from_twa) + " -> " +
                     std::to_string(c.to_twa));
        BoatSetup s = setup();
        s.gybe_rule = c.rule;
        const FrontPoint st = state_at(c.from_twa, c.from_tack);
        const StepResult r = sail_piece(s, context(s, st), OrderKind::twa, c.to_twa, kSailModeKeep, 60);
        EXPECT_EQ(r.maneuvers, c.bits);
        EXPECT_EQ(r.end.tack, c.tack_after);
    }
}

TEST_P(SailPieceBothSpeeds, HeadingOrdersMakeTheirTwaAndManeuvers) {
    const BoatSetup s = setup();
    const FrontPoint st = state_at(60, true);
    // Wind from 90: heading 50 is twa 40 (same tack), heading 170 is twa -80 (a tack).
    const StepResult same = sail_piece(s, context(s, st, 90), OrderKind::heading, 50, kSailModeKeep, 60);
    // twa is twd minus heading: 90 - 50 = 40, and below 90 - 170 = -80.
    EXPECT_NEAR(same.end.twa, 40, 1e-12);
    EXPECT_EQ(same.maneuvers, 0);
    const StepResult turned = sail_piece(s, context(s, st, 90), OrderKind::heading, 170 + 360, kSailModeKeep, 60);
    // The order of 530 is brought back into 0 to 360. It is a tack by either gybe rule: 80 is
    // below 90, and 60 + 80 is not above 180.
    EXPECT_NEAR(turned.end.heading, 170, 1e-12);
    EXPECT_NEAR(turned.end.twa, -80, 1e-12);
    EXPECT_EQ(turned.maneuvers, kManeuverBitTack);
    const StepResult north = sail_piece(s, context(s, st, 90), OrderKind::heading, -360, kSailModeKeep, 60);
    // A full turn must come out as exactly 0, not as 360.
    EXPECT_EQ(north.end.heading, 0);
    EXPECT_NEAR(north.end.twa, 90, 1e-12);
}

TEST_P(SailPieceBothSpeeds, TwaOrdersGiveTheirHeading) {
    const BoatSetup s = setup();
    // The heading is twd - twa brought into [0, 360): 10 - 40 = -30 gives 330, and 350 + 20 = 370
    // gives 10. The twa of -179.95 lies between the whole tenths that the trig table holds.
    const struct {
        double twd, twa, heading;
    } cases[] = {{90, 40, 50}, {10, 40, 330}, {350, -20, 10}, {0, 180, 180}, {0, -179.95, 179.95}, {45.5, 40.1, 5.4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.twd) + " " + std::to_string(c.twa));
        // The state already sails the ordered twa on its tack, so no maneuver slows the hour.
        const FrontPoint st = state_at(c.twa, c.twa > 0);
        const StepResult r = sail_piece(s, context(s, st, c.twd), OrderKind::twa, c.twa, kSailModeKeep, 3600);
        EXPECT_NEAR(r.end.heading, c.heading, 1e-9);
        EXPECT_GE(r.end.heading, 0);
        EXPECT_LT(r.end.heading, 360);
        // The boat moves along its heading, whether the twa's sine came from the table or not.
        const geometry::RhumbLine line = geometry::rhumb(st.lat, st.lon, r.end.lat, r.end.lon);
        EXPECT_NEAR(line.bearing, c.heading, 1e-6);
        EXPECT_NEAR(line.distance, r.distance, 1e-6);
    }
}

struct SailCase {
    std::string name;
    boat::Options options;
    std::uint8_t current;
    // Either one of the two mode constants or the number of the sail to force.
    std::uint8_t mode;
    double twa;
    std::uint8_t sail;
    double speed;
};

TEST_P(SailPieceBothSpeeds, ChoosesTheSailByMode) {
    // The automatic choice weighs the gain: 10 to 12 kt is worth a change, 10 to 10.1 is not. A
    // sail that the options don't allow is left even for a slower one, and a forced sail is taken
    // even when it is slower, as at 90, where it makes 9 against 10.
    const SailCase cases[] = {
        {"auto_changes_to_a_clearly_better_sail", 0, 1, kSailModeAuto, 130, 2, 12},
        {"auto_keeps_within_the_tolerance", boat::kOptionReach, 1, kSailModeAuto, 60, 1, 10},
        {"auto_keeps_the_best", 0, 1, kSailModeAuto, 90, 1, 10},
        {"auto_leaves_a_sail_not_allowed", 0, 5, kSailModeAuto, 60, 1, 10},  // Code0 at 10.1 without reach
        {"keep", 0, 1, kSailModeKeep, 130, 1, 10},
        {"forced", 0, 1, 2, 90, 2, 9},
        {"forced_same_sail", 0, 2, 2, 90, 2, 9},
        {"forced_allowed_by_option", boat::kOptionReach, 1, 5, 60, 5, 10.1},
    };
    for (const SailCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BoatSetup s = setup(c.options);
        // The state starts on the ordered twa, so a sail change is the only maneuver that can cost
        // anything here.
        FrontPoint st = state_at(c.twa, true);
        st.sail = c.current;
        const StepResult r = sail_piece(s, context(s, st), OrderKind::twa, c.twa, c.mode, 600);
        EXPECT_EQ(r.end.sail, c.sail);
        EXPECT_NEAR(r.speed, c.speed, 1e-5);
        const bool changed = c.sail != c.current;
        EXPECT_EQ(r.maneuvers, changed ? kManeuverBitSailChange : 0);
        EXPECT_DOUBLE_EQ(r.penalty_added, changed ? 200 : 0);
        EXPECT_DOUBLE_EQ(r.ratio, changed ? 0.8 : 1);
    }
}

TEST_P(SailPieceBothSpeeds, TackAndSailChangeStack) {
    const BoatSetup s = setup();
    FrontPoint st = state_at(60, true);
    // Far enough from 0 and 100 that neither bound touches the sum: 50 - 20 - 5 + 6 = 31.
    st.stamina = 50;
    StepContext c = context(s, st);
    c.recovery = 0.01;
    // A gybe onto -130, where the autosail takes the Spi: 400 + 200 s at the lower ratio 0.6.
    const StepResult r = sail_piece(s, c, OrderKind::twa, -130, kSailModeAuto, 600);
    EXPECT_EQ(r.maneuvers, kManeuverBitGybe | kManeuverBitSailChange);
    EXPECT_EQ(r.end.sail, 2);
    EXPECT_DOUBLE_EQ(r.penalty_added, 600);
    EXPECT_DOUBLE_EQ(r.ratio, 0.6);
    // The 600 s of penalty fill the whole step, so it counts as 360 s at the new sail's 12 kt, or
    // 1.2 NM.
    EXPECT_NEAR(r.distance, 0.6 * 600 * 12 / 3600, 1e-5);
    EXPECT_DOUBLE_EQ(r.end.stamina, 50 - 20 - 5 + 0.01 * 600);
}

TEST_P(SailPieceBothSpeeds, StaminaStaysWithinItsBounds) {
    const BoatSetup s = setup();
    // Costs and the floor at 0 come first, then recovery per second and the cap at 100. For the
    // second row that is 5 - 10, raised to 0, then 600 * 0.001 = 0.6; a floor applied after the
    // recovery would give 0.
    const struct {
        double stamina;
        double twa;  // -60 tacks (10 points), 60 does not
        double recovery;
        double after;
    } cases[] = {
        {99.9, 60, 0.01, 100},  // recovery never passes 100
        {5, -60, 0.001, 0.6},  // the tack takes it to 0 first, then it recovers
        {-4, 60, 0.001, -3.4},  // without a maneuver nothing raises it to 0
        {30, -60, 0, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stamina) + " " + std::to_string(c.twa));
        FrontPoint st = state_at(60, true);
        st.stamina = c.stamina;
        StepContext ctx = context(s, st);
        ctx.recovery = c.recovery;
        const StepResult r = sail_piece(s, ctx, OrderKind::twa, c.twa, kSailModeKeep, 600);
        EXPECT_NEAR(r.end.stamina, c.after, 1e-12);
    }
}

TEST_P(SailPieceBothSpeeds, LatitudeStopsAt89Point9AndLongitudeIsNotWrapped) {
    const BoatSetup s = setup();
    FrontPoint st = state_at(90, true);
    st.lat = 89.8;
    st.lon = 179.95;
    // Heading 0 for an hour at 10 kt would pass the limit by some 0.07 degree.
    const StepResult north = sail_piece(s, context(s, st, 90), OrderKind::twa, 90, kSailModeKeep, 3600);
    EXPECT_NEAR(north.end.lat, 89.9, 1e-9);
    // dlat is in radians and holds the change after the limit: 0.1 degree here, not the 0.17
    // degree that 10 NM would make.
    EXPECT_NEAR(north.dlat, kMaxSailLatRad - 89.8 * geometry::kDegToRad, 1e-15);
    EXPECT_NEAR(north.distance, 10, 1e-4);  // the distance is sailed all the same

    st.lat = 0;
    st.twa = -90;
    // Changed together with twa, so that the order of -90 is no maneuver and the full 10 NM are
    // sailed.
    st.tack = false;
    // Heading 90 across the date line: the longitude goes on past 180.
    const StepResult east = sail_piece(s, context(s, st, 0), OrderKind::twa, -90, kSailModeKeep, 3600);
    // On the equator a mile east is the same angle as a mile north, so no cosine of the latitude
    // is needed; the end lies near 180.12.
    EXPECT_NEAR(east.end.lon, 179.95 + 10 / geometry::kEarthRadiusNm / geometry::kDegToRad, 1e-9);
    EXPECT_GT(east.end.lon, 180);
    EXPECT_NEAR(east.end.lat, 0, 1e-12);

    // An order of 180 keeps the tack, so no penalty applies. Unlimited, the hour would end near
    // -90.02, beyond the pole.
    st.lat = -89.85;
    const StepResult south = sail_piece(s, context(s, st, 0), OrderKind::twa, 180, kSailModeKeep, 3600);
    EXPECT_NEAR(south.end.lat, -89.9, 1e-9);
}

TEST_P(SailPieceBothSpeeds, LongStepsLeaveTheShortPolynomials) {
    const BoatSetup s = setup();
    // 0.2 rad of half latitude change is some 1 376 NM; 200 h at 10 kt is 2 000 NM north-east.
    const FrontPoint st = state_at(45, true);
    const StepResult r = sail_piece(s, context(s, st, 90), OrderKind::twa, 45, kSailModeKeep, 200 * 3600.0);
    EXPECT_NEAR(r.distance, 2000, 1e-2);
    // Makes sure the step is long enough for this test: 2000 NM at 45 degrees gain some 1414 NM of
    // latitude, and half of that is about 0.206 rad, just over the bound.
    EXPECT_GT(std::fabs(r.dlat / 2), 0.2);
    const geometry::RhumbLine line = geometry::rhumb(st.lat, st.lon, r.end.lat, r.end.lon);
    EXPECT_NEAR(line.bearing, 45, 0.05);
    EXPECT_NEAR(line.distance, 2000, 2);
}

// A wind or an angle that is not a number must not index a table.
TEST_P(SailPieceBothSpeeds, NumbersThatAreNotNumbersIndexNothing) {
    const BoatSetup s = setup();
    const FrontPoint st = state_at();
    StepContext c = context(s, st);
    // C++ leaves the conversion of NaN or infinity to an integer undefined, so such a value has to
    // be caught before a table index is made from it.
    c.tws = kNaN;
    const StepResult a = sail_piece(s, c, OrderKind::twa, 60, kSailModeAuto, 600);
    EXPECT_EQ(a.end.sail, 1);
    c = context(s, st);
    c.twd = kNaN;
    // The context keeps the sine and cosine beside twd, so all three are replaced to describe the
    // same wind.
    c.sin_twd = kNaN;
    c.cos_twd = kNaN;
    const StepResult b = sail_piece(s, c, OrderKind::heading, 30, kSailModeAuto, 600);
    EXPECT_TRUE(std::isnan(b.end.twa));
    // A twa that is NaN has no sign to read a side from, so the old tack stays.
    EXPECT_EQ(b.end.tack, st.tack);
    const StepResult d = sail_piece(s, context(s, st), OrderKind::twa, kNaN, kSailModeAuto, 600);
    // Only the turning bits are checked; the automatic sail choice is left open.
    EXPECT_EQ(d.maneuvers & (kManeuverBitTack | kManeuverBitGybe), 0);
    c = context(s, st);
    // No result is compared here: the call with a forced sail only has to return.
    c.tws = std::numeric_limits<double>::infinity();
    (void)sail_piece(s, c, OrderKind::twa, 60, 2, 600);
}

TEST(TwaTrigTable, WholeTenthsComeFromTheSharedTable) {
    // Entry i stands for a twa of (i - 1800) / 10 degrees, so 0 is -180, 1800 is 0 and 3600 is
    // 180.
    const geometry::TrigTable& t = geometry::twa_trig_table();
    EXPECT_EQ(&t, &geometry::twa_trig_table());
    EXPECT_NEAR(t[0].sin, 0, 1e-15);
    EXPECT_EQ(t[0].cos, -1);
    EXPECT_EQ(t[1800].sin, 0);
    EXPECT_EQ(t[1800].cos, 1);
    EXPECT_NEAR(t[3600].cos, -1, 1e-15);
    EXPECT_NEAR(t[1800 + 300].sin, 0.5, 1e-15);
    // Mixes whole tenths, a value a hair off one (40.1 + 1e-11) and one between two (33.33); all
    // must agree with the standard functions.
    for (double twa : {-180.0, -123.4, -0.1, 0.0, 45.0, 90.0, 179.9, 180.0, 40.1 + 1e-11, 33.33}) {
        const geometry::SinCos sc = geometry::twa_sin_cos(twa);
        EXPECT_NEAR(sc.sin, std::sin(twa * geometry::kDegToRad), 1e-9) << twa;
        EXPECT_NEAR(sc.cos, std::cos(twa * geometry::kDegToRad), 1e-9) << twa;
    }
    const geometry::SinCos off = geometry::twa_sin_cos(kNaN);
    EXPECT_TRUE(std::isnan(off.sin));
    // 720 degrees would be entry 9000, far past the entry for 180.
    const geometry::SinCos far = geometry::twa_sin_cos(720.0);  // off the table: computed
    EXPECT_NEAR(far.sin, 0, 1e-12);
}

}  // namespace
}  // namespace mrv::search
