/*
 * Sails a boat through a steady 15 kt wind from a start state to an end time and checks the point
 * recorded after each sub-step. Sub-steps end on multiples of the grid, on the minute where an
 * order takes effect, and at the end time. Each one steers by the twa or heading in force, may
 * change sail, and works off any penalty left by the one before. Results rest on the boat fixture,
 * where sail 1 makes 10 kt at twa 60, so distances can be worked out by hand. A wind that runs out
 * ends the run early with an error.
 */
#include "plans/sail_step.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/wrap.hpp"
#include "support/boat_setup_fixture.hpp"
#include "support/wind_source_fixture.hpp"

namespace mrv::plans {
namespace {

using wind::wind_fixture::at;

// 15 kt from `twd` everywhere, for three hours from kDay.
wind::WindSource steady_wind(double twd, std::uint32_t last_lead = 3) {
    // The vector points where the wind blows to, hence the minus signs: a wind from 90 has an east
    // part of -15 and a north part of about 0.
    const double r = twd * M_PI / 180;
    return wind::WindSource::run(wind::wind_fixture::steady_run(0, wind::wind_fixture::hours_range(0, last_lead),
                                                                {-15 * std::sin(r), -15 * std::cos(r)}));
}

// The tack follows the sign of the twa, so a start at -60 that is ordered to 60 counts as a tack.
search::SailState start_from(double time, double twa = 60, std::uint8_t sail = 1) {
    search::SailState s;
    s.time = time;
    s.lat = 9;
    s.lon = 1;
    s.twa = twa;
    s.tack = twa > 0;
    s.stamina = 100;
    s.sail = sail;
    return s;
}

ProgramOrder order(search::OrderKind kind, double value, double time, std::uint8_t sail = 0) {
    return ProgramOrder{kind, value, time, sail};
}

// Rounds to a microsecond so that the lists can be compared exactly despite the rounding of large
// time values.
std::vector<double> offsets(const SailRun& run, double t0) {
    std::vector<double> out;
    for (const search::ProjectionPoint& p : run.points) out.push_back(std::round((p.state.time - t0) * 1e6) / 1e6);
    return out;
}

TEST(SailStep, SubStepsEndOnWholeMinutes) {
    const search::BoatSetup s = search::boat_fixture::setup(0, 0, true);
    const double t0 = at(0);
    // 12:00:20 to 12:05:10: 40 s, four whole minutes, then 10 s.
    const SailRun run =
        sail_step(s, steady_wind(90), start_from(t0 + 20), search::OrderKind::twa, 60, {}, t0 + 310, 60);
    EXPECT_FALSE(run.error.has_value());
    EXPECT_EQ(offsets(run, t0), (std::vector<double>{20, 60, 120, 180, 240, 300, 310}));
    // The first point is the start itself: no sub-step led to it, so it has no wind, speed or
    // distance.
    EXPECT_FALSE(run.points[0].wind.has_value());
    EXPECT_EQ(run.points[0].speed, 0);
    EXPECT_EQ(run.points[0].distance, 0);
    for (std::size_t i = 1; i < run.points.size(); ++i) {
        const search::ProjectionPoint& p = run.points[i];
        ASSERT_TRUE(p.wind.has_value());
        EXPECT_NEAR(p.wind->twd, 90, 1e-9);
        EXPECT_NEAR(p.speed, 10, 1e-5);
        const double dt = p.state.time - run.points[i - 1].state.time;
        // Distance is in nautical miles, from knots and seconds: the first 40 s at 10 kt give
        // about 0.111.
        EXPECT_NEAR(p.distance, 10 * dt / 3600, 1e-6);
        EXPECT_EQ(p.maneuvers, 0);
    }
    // Nothing to sail: the start alone.
    const SailRun none =
        sail_step(s, steady_wind(90), start_from(t0 + 20), search::OrderKind::twa, 60, {}, t0 + 20 + 1e-7, 60);
    EXPECT_EQ(none.points.size(), 1u);
}

// There is one heading fewer than points, since the start point has no sub-step behind it. The
// last offset in points is also the end time of the run.
struct OrderCase {
    std::string name;
    double grid;
    std::vector<ProgramOrder> orders;  // times as offsets from kDay
    std::vector<double> points;  // offsets of the points
    std::vector<double> headings;  // of each sub-step's end state
};

// Wind from 90, sailing at twa 60 (heading 30) until a heading order.
TEST(SailStep, OrdersActOnTheWholeMinuteAfterThem) {
    // An order's time is rounded up to a whole minute, which also splits a longer sub-step. In the
    // sorted case the twa order at 90 acts at 120 and gives heading 90 - 45 = 45. Both heading
    // orders at 200 act at 240, where the later one given wins with 20. The grid then adds 300,
    // and the run ends at 420.
    const OrderCase cases[] = {
        {"half a minute late", 60, {order(search::OrderKind::heading, 0, 30)}, {0, 60, 120}, {30, 0}},
        {"on the minute", 60, {order(search::OrderKind::heading, 0, 60)}, {0, 60, 120}, {30, 0}},
        {"a hair after the minute", 60, {order(search::OrderKind::heading, 0, 60 + 1e-9)}, {0, 60, 120}, {30, 0}},
        {"between sub-steps of five minutes",
         300,
         {order(search::OrderKind::heading, 0, 90)},
         {0, 120, 300, 420},
         {30, 0, 0}},
        {"sorted by time, equal times in given order",
         300,
         {order(search::OrderKind::heading, 10, 200), order(search::OrderKind::twa, 45, 90),
          order(search::OrderKind::heading, 20, 200)},
         {0, 120, 240, 300, 420},
         {30, 45, 20, 20}},
        {"no kind leaves the steering", 60, {order(search::OrderKind::none, 0, 60)}, {0, 60, 120}, {30, 30}},
    };
    const search::BoatSetup s = search::boat_fixture::setup(0, 0, true);
    const double t0 = at(0);
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ProgramOrder> orders = c.orders;
        // The cases hold offsets, while sail_step takes absolute times, so a copy is shifted.
        for (ProgramOrder& o : orders) o.time += t0;
        const SailRun run = sail_step(s, steady_wind(90), start_from(t0), search::OrderKind::twa, 60, orders,
                                      t0 + c.points.back(), c.grid);
        EXPECT_EQ(offsets(run, t0), c.points);
        ASSERT_EQ(run.points.size(), c.headings.size() + 1);
        for (std::size_t i = 0; i < c.headings.size(); ++i) {
            EXPECT_NEAR(run.points[i + 1].state.heading, c.headings[i], 1e-9) << i;
        }
    }
}

TEST(SailStep, SteersByTwaOrByHeading) {
    const search::BoatSetup s = search::boat_fixture::setup(0, 0, false);
    const double t0 = at(0);
    // By twa +40 in a wind from 90: heading 50.
    const SailRun by_twa =
        sail_step(s, steady_wind(90), start_from(t0, 40), search::OrderKind::twa, 40, {}, t0 + 120, 60);
    for (std::size_t i = 1; i < by_twa.points.size(); ++i) {
        EXPECT_NEAR(by_twa.points[i].state.heading, 50, 1e-9);
        EXPECT_NEAR(by_twa.points[i].state.twa, 40, 1e-12);
    }
    // By heading 350 in a wind from 10 (as the run holds it, to a hundredth of a knot): twa 20.
    const SailRun by_heading =
        sail_step(s, steady_wind(10), start_from(t0, 20), search::OrderKind::heading, 350, {}, t0 + 120, 60);
    for (std::size_t i = 1; i < by_heading.points.size(); ++i) {
        const search::ProjectionPoint& p = by_heading.points[i];
        EXPECT_EQ(p.state.heading, 350);
        // The heading is held exactly and the twa follows from the wind of that sub-step, so this
        // check is tight. The next one is loose because the stored wind is rounded.
        EXPECT_NEAR(p.state.twa, geometry::wrap180(p.wind->twd - 350), 1e-12);
        EXPECT_NEAR(p.state.twa, 20, 0.05);
        EXPECT_EQ(p.maneuvers, 0);
    }
    // A heading order then a twa order, each in force from its minute.
    const std::vector<ProgramOrder> orders = {order(search::OrderKind::heading, 180, t0 + 60),
                                              order(search::OrderKind::twa, -50, t0 + 120)};
    // Heading 180 in a wind from 90 gives twa -90, across from +40, and so a gybe. The twa order
    // of -50 then gives heading 90 + 50 = 140 on the same side, with no maneuver.
    const SailRun both =
        sail_step(s, steady_wind(90), start_from(t0, 40), search::OrderKind::twa, 40, orders, t0 + 180, 60);
    ASSERT_EQ(both.points.size(), 4u);
    EXPECT_NEAR(both.points[1].state.heading, 50, 1e-9);
    EXPECT_NEAR(both.points[2].state.twa, -90, 1e-9);
    EXPECT_EQ(both.points[2].maneuvers, search::kManeuverBitGybe);  // |-90| >= 90
    EXPECT_NEAR(both.points[3].state.heading, 140, 1e-9);
    EXPECT_EQ(both.points[3].maneuvers, 0);
}

// The start state's tack and sail are what the first sub-step is compared with, so a change at the
// very start is charged like a later one.
TEST(SailStep, FirstSubStepCountsItsManeuvers) {
    const search::BoatSetup s = search::boat_fixture::setup(boat::kOptionAutosail, 0, true);
    const double t0 = at(0);
    // Starts on port with the Spi on a beam reach, ordered onto starboard: a tack, and the
    // autosail takes the faster Jib at once.
    const SailRun run =
        sail_step(s, steady_wind(90), start_from(t0, -60, 2), search::OrderKind::twa, 60, {}, t0 + 60, 60);
    ASSERT_EQ(run.points.size(), 2u);
    EXPECT_EQ(run.points[1].maneuvers, search::kManeuverBitTack | search::kManeuverBitSailChange);
    EXPECT_EQ(run.points[1].state.sail, 1);
    EXPECT_GT(run.points[1].penalty_added, 0);
    // The penalty outlasts the 60 s sailed, so part of it is still left at the end state.
    EXPECT_GT(run.points[1].state.penalty_left, 0);
}

// An order of kind none can still carry a sail. The sub-step from its minute sails with it even
// when autosail would choose another; autosail chooses again from the next sub-step on.
TEST(SailStep, ASetSailHoldsOneSubStepWithAutosail) {
    const double t0 = at(0);
    const std::vector<ProgramOrder> orders = {
        order(search::OrderKind::none, 0, t0 + 60, 3)};  // the Staysail, steering unchanged
    for (boat::Options autosail : {boat::Options(0), boat::kOptionAutosail}) {
        SCOPED_TRACE(autosail);
        const search::BoatSetup s = search::boat_fixture::setup(boat::kOptionHeavy | autosail, 0, true);
        const SailRun run =
            sail_step(s, steady_wind(90), start_from(t0), search::OrderKind::twa, 60, orders, t0 + 240, 60);
        ASSERT_EQ(run.points.size(), 5u);
        EXPECT_EQ(run.points[1].state.sail, 1);
        EXPECT_EQ(run.points[2].state.sail, 3);
        EXPECT_EQ(run.points[2].maneuvers, search::kManeuverBitSailChange);
        // Slower than the Jib's 10 kt at this angle, which is why autosail goes back to the Jib.
        EXPECT_NEAR(run.points[2].speed, 9, 1e-5);
        // With autosail the Jib comes back at once; without, the Staysail stays.
        EXPECT_EQ(run.points[3].state.sail, autosail ? 1 : 3);
        EXPECT_EQ(run.points[3].maneuvers, autosail ? search::kManeuverBitSailChange : 0);
        EXPECT_EQ(run.points[4].state.sail, autosail ? 1 : 3);
    }
}

TEST(SailStep, APenaltyCarriesOverSubSteps) {
    const search::BoatSetup s = search::boat_fixture::setup(0, 0, true);
    const double t0 = at(0);
    // A tack at 15 kt: 331.05 s at 0.5 (the standard curve a tenth of the way up), so five
    // whole sub-steps at half speed, then 31.05 s of the sixth.
    const SailRun run =
        sail_step(s, steady_wind(90), start_from(t0, -60), search::OrderKind::twa, 60, {}, t0 + 420, 60);
    ASSERT_EQ(run.points.size(), 8u);
    // The length is read from the run, so the sums below follow it. The bounds make sure that the
    // penalty ends inside the sixth sub-step, as those sums need.
    const double seconds = run.points[1].penalty_added;
    ASSERT_GT(seconds, 300);
    ASSERT_LT(seconds, 360);
    for (std::size_t i = 1; i <= 5; ++i) EXPECT_NEAR(run.points[i].distance, 0.5 * 10 * 60 / 3600, 1e-6) << i;
    const double rest = seconds - 300;
    // With 31.05 s left, the sub-step counts as 28.95 s at full speed and 15.525 s for the slow
    // part, 44.475 s in all or about 0.124 nm.
    EXPECT_NEAR(run.points[6].distance, (60 - rest + 0.5 * rest) * 10 / 3600, 1e-6);
    EXPECT_EQ(run.points[6].state.penalty_left, 0);
    EXPECT_EQ(run.points[6].state.penalty_ratio, 1);
    EXPECT_NEAR(run.points[7].distance, 10.0 * 60 / 3600, 1e-6);
}

// The wind lasts to 3600. The sub-step that begins there is still sailed, to 3660, and the next
// finds no wind; the points so far are kept and 3800 is not reached.
TEST(SailStep, AWindThatEndsStopsTheRunWithItsText) {
    const search::BoatSetup s = search::boat_fixture::setup(0, 0, true);
    const double t0 = at(0);
    const wind::WindSource w = steady_wind(90, 1);
    const SailRun run = sail_step(s, w, start_from(t0 + 3500), search::OrderKind::twa, 60, {}, t0 + 3800, 60);
    EXPECT_EQ(offsets(run, t0), (std::vector<double>{3500, 3540, 3600, 3660}));
    ASSERT_TRUE(run.error.has_value());
    // Asks the wind directly for the same refusal, so the test need not spell out the text.
    const auto refused = wind::wind_source_sample(w, 9, 1, t0 + 3660);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(*run.error, refused.error().message());
}

}  // namespace
}  // namespace mrv::plans
