/*
 * Sails a boat forward in fixed time steps through steady made-up winds and compares the resulting
 * track with values worked out by hand. Each test builds a start state, a wind and a course,
 * passes them to `project`, then reads the returned points and the code that says why the track
 * ended. Point 0 is the start itself, and each later point carries the state at the end of its
 * step along with that step's wind, speed, distance and manoeuvres. The wind is the same
 * everywhere and the boat makes 10 kt on the angles most used, so one minute is a sixth of a mile.
 * The tests share only a constant boat setup and can run in any order.
 */
#include "plans/projection.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/geodesy.hpp"
#include "support/boat_setup_fixture.hpp"
#include "support/land_fixture.hpp"
#include "support/wind_source_fixture.hpp"

namespace mrv::plans {
namespace {

using wind::wind_fixture::at;

// 20 N to 0 N, 0 to 40 E: room for the test world's island at 10-10.5 N, 10-10.5 E.
const wind::LatLonGrid kWide{41, 21, 20, 0, 1, 1};

// 15 kt from `twd` everywhere, from kDay to `last_lead` hours after.
wind::WindSource steady(double twd, std::uint32_t last_lead = 6) {
    // `twd` is where the wind comes from, while the run takes the vector it blows along, hence the
    // minus signs: from 90 gives (-15, 0), air moving west, and from 0 gives (0, -15), air moving
    // south.
    const double r = twd * M_PI / 180;
    return wind::WindSource::run(wind::wind_fixture::steady_run(0, wind::wind_fixture::hours_range(0, last_lead),
                                                                {-15 * std::sin(r), -15 * std::cos(r)}, kWide));
}

// The defaults suit a wind from 90 and heading 0: twa 90 is already on that side of the wind and
// sail 1 is the Jib, so the first step has no manoeuvre to count. The tack follows the sign of
// `twa`, with 0 counted as the negative side. The heading is left at its default.
search::SailState start_at(double time, double lat = 5, double lon = 5, double twa = 90, std::uint8_t sail = 1) {
    search::SailState s;
    s.time = time;
    s.lat = lat;
    s.lon = lon;
    s.twa = twa;
    s.tack = twa > 0;
    s.stamina = 100;
    s.sail = sail;
    return s;
}

// Seconds from `t0` for each point, rounded to a microsecond so that sums of floating-point times
// can be compared with whole numbers by exact equality.
std::vector<double> offsets(const Projection& p, double t0) {
    std::vector<double> out;
    for (const search::ProjectionPoint& q : p.points) out.push_back(std::round((q.state.time - t0) * 1e6) / 1e6);
    return out;
}

// The setup with no options and no rule flags. It is built on first use and lives until the
// program ends, so tables of cases may hold a reference to it.
const search::BoatSetup& plain() {
    static const search::BoatSetup s = search::boat_fixture::setup(0, 0, true);
    return s;
}

TEST(Project, EndsWithoutSailing) {
    const double t0 = at(1);
    struct Case {
        std::string name;
        search::SailState start;
        Course course;
        double end;
        ProjectionEnd code;
    };
    // Every case must stop before the first step. The near target is 0.0005 minutes of latitude
    // away, about 0.9 m, which already counts as arrived. Longitude 50 lies outside the grid,
    // whose 41 columns end at 40 E.
    const Case cases[] = {
        {"start at the end", start_at(t0), HeldHeading{0}, t0, ProjectionEnd::end_time},
        {"start past the end", start_at(t0 + 600), HeldTwa{50}, t0, ProjectionEnd::end_time},
        {"start less than a microsecond before the end", start_at(t0), HeldHeading{0}, t0 + 1e-7,
         ProjectionEnd::end_time},
        {"great circle starting at its target", start_at(t0), GreatCircle{5, 5}, t0 + 3600, ProjectionEnd::arrived},
        {"great circle a metre from its target", start_at(t0), GreatCircle{5 + 0.0005 / 60, 5}, t0 + 3600,
         ProjectionEnd::arrived},
        {"no wind before the run", start_at(at(-1)), HeldHeading{0}, t0, ProjectionEnd::no_wind},
        {"no wind off the grid", start_at(t0, 5, 50), HeldHeading{0}, t0 + 3600, ProjectionEnd::no_wind},
    };
    for (const Case& c : cases) {
        // The null pointer means no land. The two flags after the start are the best sail set at
        // the start and the automatic tack, in that order, and the last argument is the step in
        // seconds.
        const Projection p = project(plain(), steady(90), nullptr, c.start, false, false, c.course, c.end, 60);
        ASSERT_EQ(p.points.size(), 1u) << c.name;
        EXPECT_EQ(p.end, c.code) << c.name;
        // Even a start later than the end time keeps its own time; it is not pulled back to the
        // end.
        EXPECT_EQ(p.points[0].state.time, c.start.time) << c.name;
        EXPECT_FALSE(p.points[0].wind.has_value()) << c.name;
    }
}

TEST(Project, StepsEndOnTheClock) {
    const double t0 = at(1);
    // 01:00:30 to 01:05:10: 30 s, four whole minutes, then 10 s to the end.
    const Projection p =
        project(plain(), steady(90), nullptr, start_at(t0 + 30), false, false, HeldHeading{0}, t0 + 310, 60);
    EXPECT_EQ(p.end, ProjectionEnd::end_time);
    EXPECT_EQ(offsets(p, t0), (std::vector<double>{30, 60, 120, 180, 240, 300, 310}));
    for (std::size_t i = 1; i < p.points.size(); ++i) {
        const search::ProjectionPoint& q = p.points[i];
        ASSERT_TRUE(q.wind.has_value());
        EXPECT_NEAR(q.wind->twd, 90, 1e-9);
        EXPECT_NEAR(q.speed, 10, 1e-4);  // the Jib at twa 90
        const double dt = q.state.time - p.points[i - 1].state.time;
        // Knots times seconds over 3600 gives nautical miles: a whole minute at 10 kt is 0.1667
        // NM, and the first step of 30 s half of that.
        EXPECT_NEAR(q.distance, q.speed * dt / 3600, 1e-12);
        EXPECT_EQ(q.state.heading, 0);
        EXPECT_EQ(q.state.twa, 90);
        EXPECT_EQ(q.maneuvers, 0);
    }
    // North along the meridian, 10 kt for 280 s.
    EXPECT_NEAR(p.points.back().state.lat, 5 + 10 * 280.0 / 3600 / (geometry::kEarthRadiusNm * M_PI / 180), 1e-6);
    EXPECT_NEAR(p.points.back().state.lon, 5, 1e-12);
}

TEST(Project, HeldTwaFollowsTheWind) {
    const double t0 = at(1);
    for (double twa : {50.0, -50.0, 140.0}) {
        const Projection p =
            project(plain(), steady(90), nullptr, start_at(t0, 5, 5, twa), false, false, HeldTwa{twa}, t0 + 1800, 60);
        ASSERT_EQ(p.points.size(), 31u) << twa;
        for (std::size_t i = 1; i < p.points.size(); ++i) {
            EXPECT_EQ(p.points[i].state.twa, twa) << twa;
            // Heading is wind direction less wind angle: 50 gives 40, -50 gives 140, and 140 gives
            // -50, which the added 360 turns into 310. `fmod` keeps the sign of its argument, so
            // without the 360 the last would stay negative.
            EXPECT_NEAR(p.points[i].state.heading, std::fmod(90 - twa + 360, 360), 1e-9) << twa;
            EXPECT_EQ(p.points[i].maneuvers, 0) << twa;
        }
    }
}

TEST(Project, GreatCircleArrivesInsideAStep) {
    const double t0 = at(1);
    // 3.05 NM due north at 10 kt: 18 whole minutes, then 18 s into the 19th.
    const double lat = 5 + 3.05 / (geometry::kEarthRadiusNm * M_PI / 180);
    const Projection p =
        project(plain(), steady(90), nullptr, start_at(t0), false, false, GreatCircle{lat, 5}, t0 + 3600, 60);
    EXPECT_EQ(p.end, ProjectionEnd::arrived);
    ASSERT_EQ(p.points.size(), 20u);
    const search::ProjectionPoint& last = p.points.back();
    // Exact equality, because the last point is the target itself and not a position computed
    // close to it. Eighteen minutes cover 3 NM, and the remaining 0.05 NM takes 18 s.
    EXPECT_EQ(last.state.lat, lat);
    EXPECT_EQ(last.state.lon, 5);
    EXPECT_NEAR(last.state.time - t0, 18 * 60 + 18, 1e-6);
    EXPECT_NEAR(last.distance, 0.05, 1e-9);
    EXPECT_NEAR(last.speed, 10, 1e-4);
}

TEST(Project, GreatCircleAcrossTheDateLine) {
    // The target written on the other side of the line: the track's longitude runs on past 180.
    const wind::WindSource wind = wind::WindSource::run(wind::wind_fixture::steady_run(
        0, wind::wind_fixture::hours_range(0, 6), {0, -15}, wind::LatLonGrid{360, 21, 20, -180, 1, 1}));
    const double t0 = at(1);
    // The start's twa is 90, but heading east in a wind from north gives -90. The automatic tack
    // is therefore on, so that this change of side is not counted as a manoeuvre.
    search::SailState s = start_at(t0, 5, 179.99);
    const Projection p = project(plain(), wind, nullptr, s, false, true, GreatCircle{5, -179.99}, t0 + 3600, 60);
    EXPECT_EQ(p.end, ProjectionEnd::arrived);
    EXPECT_NEAR(p.points.back().state.lon, 180.01, 1e-12);
    // A longitude wrapped back to -180 anywhere along the track would break this strict increase.
    for (std::size_t i = 1; i < p.points.size(); ++i) EXPECT_GT(p.points[i].state.lon, p.points[i - 1].state.lon);
}

TEST(Project, StopsBeforeLand) {
    const double t0 = at(1);
    const land::LandIndex& land = land::land_test::test_world_index();
    // East toward the island over 10-10.5 E at 10.25 N, 0.1 degree (5.9 NM) off.
    const Projection p = project(plain(), steady(0), &land, start_at(t0, 10.25, 9.9, 90), false, true, HeldHeading{90},
                                 t0 + 3 * 3600, 60);
    EXPECT_EQ(p.end, ProjectionEnd::land);
    EXPECT_LT(p.points.back().state.lon, 10);
    // The track stops less than one step short of the coast. A step is 10/60 NM, divided by 60 for
    // degrees and by the cosine of the latitude for longitude, about 0.0028 degrees. The step that
    // would touch land is dropped whole, not shortened.
    EXPECT_GT(p.points.back().state.lon, 10 - 10.0 / 60 / 60 / std::cos(10.25 * M_PI / 180));
    EXPECT_EQ(p.points.size(), 36u);  // 35 minutes of 10 kt, the 36th reaches the coast

    // The same course without land sails on to the end.
    EXPECT_EQ(project(plain(), steady(0), nullptr, start_at(t0, 10.25, 9.9, 90), false, true, HeldHeading{90},
                      t0 + 3 * 3600, 60)
                  .end,
              ProjectionEnd::end_time);
    // A target behind the island is not reached through it.
    const Projection gc = project(plain(), steady(0), &land, start_at(t0, 10.25, 9.9, 90), false, true,
                                  GreatCircle{10.25, 10.6}, t0 + 3 * 3600, 60);
    EXPECT_EQ(gc.end, ProjectionEnd::land);
}

TEST(Project, TheWindEnds) {
    // Leads 0 to 2 h: the step from 02:00 cannot be read.
    const double t0 = at(1);
    const Projection p =
        project(plain(), steady(90, 2), nullptr, start_at(t0), false, false, HeldHeading{0}, t0 + 3 * 3600, 60);
    EXPECT_EQ(p.end, ProjectionEnd::no_wind);
    EXPECT_EQ(p.points.back().state.time, at(2) + 60);
}

// A change of side is a tack or a gybe by one of two rules. By the end angle, a new angle wider
// than 90 is a gybe. By the turn, the shorter way round decides: -80 to +95 is 175 degrees through
// the bow against 185 through the stern, a tack, while -100 to +95 is 195 against 165, a gybe.
TEST(Project, TackOrGybeOnTheFirstStep) {
    // Wind from 90; the held heading 355 sails twa +95 from a start on port.
    struct Case {
        const char* name;
        std::uint32_t flags;
        double start_twa;
        double heading;
        bool auto_tack;
        std::uint8_t bits;
    };
    // With the wind from 90, heading 30 gives twa +60, heading 90 gives 0 and heading 270 gives
    // 180. The last two lie on neither side of the wind, so they count as no change from the
    // start's tack.
    const Case cases[] = {
        {"end angle: -100 to +95 is a gybe", 0, -100, 355, false, search::kManeuverBitGybe},
        {"end angle: -60 to +60 is a tack", 0, -60, 30, false, search::kManeuverBitTack},
        {"end angle: -80 to +95 is a gybe", 0, -80, 355, false, search::kManeuverBitGybe},
        {"turn: -100 to +95 is a gybe", search::kFlagTurnRule, -100, 355, false, search::kManeuverBitGybe},
        {"turn: -80 to +95 is a tack", search::kFlagTurnRule, -80, 355, false, search::kManeuverBitTack},
        {"automatic tack: nothing counted", 0, -100, 355, true, 0},
        {"twa 0 keeps the tack", 0, -100, 90, false, 0},
        {"twa 180 keeps the tack", 0, -100, 270, false, 0},
    };
    const double t0 = at(1);
    for (const Case& c : cases) {
        const search::BoatSetup setup = search::boat_fixture::setup(0, c.flags, true);
        const Projection p = project(setup, steady(90), nullptr, start_at(t0, 5, 5, c.start_twa), false, c.auto_tack,
                                     HeldHeading{c.heading}, t0 + 300, 60);
        ASSERT_EQ(p.points.size(), 6u) << c.name;
        EXPECT_EQ(p.points[1].maneuvers, c.bits) << c.name;
        // The manoeuvre belongs to the step that makes it. Once the new side is in the state,
        // holding the same heading must not count it again.
        for (std::size_t i = 2; i < p.points.size(); ++i) EXPECT_EQ(p.points[i].maneuvers, 0) << c.name;
        EXPECT_EQ(p.points[1].penalty_added > 0, c.bits != 0) << c.name;
    }
}

TEST(Project, APenaltyCarriesOver) {
    // The flat timers: a tack slows the boat to 0.45 for 240 s, four whole steps.
    const search::BoatSetup setup = search::boat_fixture::setup(0, search::kFlagSimple, true);
    const double t0 = at(1);
    const Projection p =
        project(setup, steady(90), nullptr, start_at(t0, 5, 5, -60), false, false, HeldHeading{30}, t0 + 360, 60);
    ASSERT_EQ(p.points.size(), 7u);
    EXPECT_EQ(p.points[1].maneuvers, search::kManeuverBitTack);
    EXPECT_EQ(p.points[1].penalty_added, 240);
    const double left[] = {180, 120, 60, 0, 0, 0};
    const double ratio[] = {0.45, 0.45, 0.45, 1, 1, 1};
    // Differs from `ratio` at the fourth step: that step is sailed wholly at 0.45, but its point
    // holds the state afterwards, when the timer has reached 0 and the ratio is back to 1.
    const double speed_ratio[] = {0.45, 0.45, 0.45, 0.45, 1, 1};
    for (std::size_t i = 1; i < p.points.size(); ++i) {
        const search::ProjectionPoint& q = p.points[i];
        EXPECT_NEAR(q.state.penalty_left, left[i - 1], 1e-9) << i;
        EXPECT_NEAR(q.state.penalty_ratio, ratio[i - 1], 1e-6) << i;
        // `speed` is the boat's speed before the penalty, so the slowdown shows only in the
        // distance. Dividing by 60 turns knots into miles per one-minute step.
        EXPECT_NEAR(q.distance, speed_ratio[i - 1] * q.speed / 60, 1e-7) << i;  // the ratio is single precision
    }
}

TEST(Project, StaminaStaysWithinItsRange) {
    const search::BoatSetup setup = search::boat_fixture::setup(0, search::kFlagStamina, true);
    const double t0 = at(1);
    struct Case {
        const char* name;
        double stamina;
        double start_twa;
        double low, high;  // after the first step
    };
    // Heading 30 sails twa +60, so the start at -60 tacks and the start at +60 only recovers. The
    // tack's cost stops at 0 before recovery is added, which leaves a little above 0. The recovery
    // from 99.99 must end at exactly 100.
    const Case cases[] = {
        {"a tack that costs more than is left", 5, -60, 0, 1},
        {"recovery that would pass 100", 99.99, 60, 100, 100},
    };
    for (const Case& c : cases) {
        search::SailState s = start_at(t0, 5, 5, c.start_twa);
        s.stamina = c.stamina;
        const Projection p = project(setup, steady(90), nullptr, s, false, false, HeldHeading{30}, t0 + 600, 60);
        EXPECT_GE(p.points[1].state.stamina, c.low) << c.name;
        EXPECT_LE(p.points[1].state.stamina, c.high) << c.name;
        EXPECT_GT(p.points[1].state.stamina, 0) << c.name;  // it recovered over the whole step
        for (const search::ProjectionPoint& q : p.points) EXPECT_LE(q.state.stamina, 100) << c.name;
    }
}

TEST(Project, TheSailAtTheStart) {
    // With the autosail option, wind from 90 and heading 0 (twa 90): the Jib (10 kt) is best and
    // beats the Spi (9 kt) by more than the tolerance.
    const search::BoatSetup setup = search::boat_fixture::setup(boat::kOptionAutosail, 0, true);
    const double t0 = at(1);
    const search::SailState spi = start_at(t0, 5, 5, 90, boat::sail_id(boat::Sail::Spi));
    struct Case {
        const char* name;
        const search::BoatSetup& setup;
        bool autosail_start;
        std::uint8_t sail;
        std::uint8_t bits;
    };
    // All three start on the Spi, sail 2. Setting the best sail at the start costs no manoeuvre,
    // while the same change made by the autosail during the first step is counted.
    const Case cases[] = {
        {"best sail set at the start", setup, true, 1, 0},
        {"changed by the autosail", setup, false, 1, search::kManeuverBitSailChange},
        {"kept without the autosail option", plain(), false, 2, 0},
    };
    for (const Case& c : cases) {
        const Projection p =
            project(c.setup, steady(90), nullptr, spi, c.autosail_start, false, HeldHeading{0}, t0 + 120, 60);
        ASSERT_EQ(p.points.size(), 3u) << c.name;
        // The start point keeps the sail it was given, even when the best one is set at the start;
        // the new sail first shows at the end of step one.
        EXPECT_EQ(p.points[0].state.sail, spi.sail) << c.name;
        EXPECT_EQ(p.points[1].state.sail, c.sail) << c.name;
        EXPECT_EQ(p.points[1].maneuvers, c.bits) << c.name;
    }
}

}  // namespace
}  // namespace mrv::plans
