#include "plans/replay.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "gates/gate_line.hpp"
#include "geometry/geodesy.hpp"
#include "plans/sail_step.hpp"
#include "support/boat_setup_fixture.hpp"
#include "support/non_finite.hpp"
#include "support/wind_source_fixture.hpp"

namespace mrv::plans {
namespace {

using wind::wind_fixture::at;

using mrv::test_support::kInf;

// A hand-made track due north along 0.05 E, 0.01 degree a minute from the equator.
std::vector<search::ProjectionPoint> north_track(int minutes) {
    std::vector<search::ProjectionPoint> out;
    for (int i = 0; i <= minutes; ++i) {
        search::ProjectionPoint p;
        p.state.time = at(1) + i * 60;
        p.state.lat = 0.01 * i;
        p.state.lon = 0.05;
        out.push_back(p);
    }
    return out;
}

gates::GateGroup gate_of(std::vector<gates::GateLine> lines) {
    return {"gate", std::make_shared<const std::vector<gates::GateLine>>(std::move(lines))};
}

TEST(ReplayGates, HowFarATrackGot) {
    // A line west to east across the track at 0.035 N: the track crosses it to port.
    const gates::GateGroup port =
        gate_of({gates::GateLine::between({0.035, 0}, {0.035, 0.1}, boat::Side::port, false)});
    const gates::GateGroup starboard =
        gate_of({gates::GateLine::between({0.035, 0}, {0.035, 0.1}, boat::Side::starboard, false)});
    // Two lines: the second is crossed first, at 0.025 N.
    const gates::GateGroup two = gate_of({gates::GateLine::between({0.035, 0}, {0.035, 0.1}, boat::Side::any, false),
                                          gates::GateLine::between({0.025, 0}, {0.025, 0.1}, boat::Side::any, false)});
    const gates::GateGroup none = gate_of({});
    const double nm = geometry::kEarthRadiusNm * M_PI / 180;  // a degree of latitude
    struct Case {
        const char* name;
        search::EndReason reason;
        ReplayMark mark;
        double last_time;
        bool reached;
        double value;
    };
    const Case cases[] = {
        {"not arrived: at the route's last time",
         search::EndReason::WindEnded,
         {0.1, 0.05, 1, nullptr},
         at(1) + 170,
         false,
         0.07 * nm},
        {"not arrived: of two equally near, the earlier",
         search::EndReason::LengthReached,
         {0.1, 0.05, 1, nullptr},
         at(1) + 90,
         false,
         0.09 * nm},
        {"not arrived, though the track crossed the gate",
         search::EndReason::Stopped,
         {0, 0, 0, &port},
         at(1) + 300,
         false,
         std::nan("")},
        {"the gate crossed inside a step",
         search::EndReason::Arrived,
         {0, 0, 0, &port},
         at(1) + 300,
         true,
         at(1) + 210},
        {"the gate crossed the wrong way",
         search::EndReason::Arrived,
         {0, 0, 0, &starboard},
         at(1) + 300,
         false,
         0.005 * nm},
        {"the first line crossed", search::EndReason::Arrived, {0, 0, 0, &two}, at(1) + 300, true, at(1) + 150},
        {"a gate without lines", search::EndReason::Arrived, {0, 0, 0, &none}, at(1) + 300, false, kInf},
        {"inside the destination's radius",
         search::EndReason::Arrived,
         {0.1, 0.05, 4, nullptr},
         at(1) + 300,
         true,
         at(1) + 240},
        {"never inside it", search::EndReason::Arrived, {0.1, 0.05, 0.1, nullptr}, at(1) + 300, false, 0.05 * nm},
    };
    const std::vector<search::ProjectionPoint> track = north_track(5);
    for (const Case& c : cases) {
        const MarkCheck m = replay_gates({c.reason, c.mark, c.last_time}, track);
        EXPECT_EQ(m.reached, c.reached) << c.name;
        if (std::isnan(c.value)) continue;  // a gate's distance, worked out by the line
        if (std::isinf(c.value)) EXPECT_EQ(m.value, c.value) << c.name;
        else EXPECT_NEAR(m.value, c.value, 1e-3) << c.name;
    }
    // Measured against a gate, the distance is the line's.
    const MarkCheck m = replay_gates({search::EndReason::Stopped, {0, 0, 0, &port}, at(1) + 300}, track);
    EXPECT_NEAR(m.value, (*port.lines)[0].distance_nm(0.05, 0.05), 1e-12);
    EXPECT_GT(m.value, 0.8);
}

// 15 kt from 90 everywhere, for six hours from kDay.
wind::WindSource east_wind(std::uint32_t last_lead = 6) {
    return wind::WindSource::run(wind::wind_fixture::steady_run(0, wind::wind_fixture::hours_range(0, last_lead),
                                                                {-15, 0}, wind::LatLonGrid{41, 21, 20, 0, 1, 1}));
}

struct Leg {
    double minutes;  // after the start
    search::OrderKind kind;  // a route point's
    double value;
};

// A route made by sailing its orders: one point where each order begins, and one at the end,
// each with the track's state there.
KeptRoute sailed_route(const search::BoatSetup& setup, const wind::WindSource& wind, const search::SailState& start,
                       const std::vector<Leg>& legs, double end_minutes, search::EndReason reason) {
    std::vector<ProgramOrder> orders;
    for (const Leg& l : legs) {
        orders.push_back({l.kind, l.value, start.time + l.minutes * 60, 0});
    }
    const search::OrderKind kind = legs[0].kind;
    const SailRun run = sail_step(setup, wind, start, kind, legs[0].value, orders, start.time + end_minutes * 60, 60);
    const auto state_at = [&](double t) {
        for (const search::ProjectionPoint& p : run.points) {
            if (std::fabs(p.state.time - t) < 1e-6) return p.state;
        }
        ADD_FAILURE() << "no point at " << t;
        return start;
    };
    KeptRoute r;
    r.start_time = start.time;
    r.start = start;
    r.reason = reason;
    for (std::size_t i = 0; i <= legs.size(); ++i) {
        const double minutes = i < legs.size() ? legs[i].minutes : end_minutes;
        const search::SailState s = state_at(start.time + minutes * 60);
        search::RoutePoint p;
        p.time = s.time;
        p.lat = s.lat;
        p.lon = s.lon;
        p.sail = s.sail;
        p.stamina = s.stamina;
        p.tack = s.tack ? 1 : 0;
        const Leg& l = legs[std::min(i, legs.size() - 1)];
        p.order_kind = l.kind;
        p.heading = l.kind == search::OrderKind::heading ? l.value : 90 - l.value;
        p.twa = l.kind == search::OrderKind::heading ? 90 - l.value : l.value;
        r.points.push_back(p);
    }
    return r;
}

search::SailState start_state() {
    search::SailState s;
    s.time = at(1);
    s.lat = 5;
    s.lon = 5;
    s.heading = 0;
    s.twa = 90;
    s.tack = true;
    s.stamina = 100;
    s.sail = 1;
    return s;
}

// North for half an hour, twa 60 (heading 30) for half an hour, then heading 10 for half an hour.
const std::vector<Leg> kLegs = {
    {0, search::OrderKind::heading, 0}, {30, search::OrderKind::twa, 60}, {60, search::OrderKind::heading, 10}};

TEST(Replay, TheRoutesOwnOrdersAndAFaithfulProgramme) {
    const search::BoatSetup setup = search::boat_fixture::setup(0, 0, true);
    const wind::WindSource wind = east_wind();
    const KeptRoute route = sailed_route(setup, wind, start_state(), kLegs, 90, search::EndReason::Arrived);
    const search::RoutePoint& end = route.points.back();
    const FittedProgram program = fit_program(route.points, route.start_time, false, 24, 5);
    ASSERT_EQ(program.orders.size(), 3u);
    ASSERT_TRUE(program.fits);

    const Replay r = replay(setup, wind, route, route.start, end.lat, end.lon, 0.5, nullptr, program);
    EXPECT_EQ(r.at, end.time);  // the route ends before the programme does
    EXPECT_NEAR(r.drift, 0, 1e-9);
    EXPECT_NEAR(r.apart, 0, 1e-9);
    EXPECT_NEAR(r.behind, 0, 1e-9);
    // Both reach the destination's circle at the first minute within 0.5 NM of the end: 3 min before.
    EXPECT_TRUE(r.route.reached);
    EXPECT_TRUE(r.program.reached);
    EXPECT_EQ(r.route.value, end.time - 180);
    EXPECT_EQ(r.program.value, end.time - 180);
}

TEST(Replay, AProgrammeUsedUpHandsBackToTheRoute) {
    const search::BoatSetup setup = search::boat_fixture::setup(0, 0, true);
    const wind::WindSource wind = east_wind();
    const KeptRoute route = sailed_route(setup, wind, start_state(), kLegs, 90, search::EndReason::Arrived);
    const search::RoutePoint& end = route.points.back();
    // Heading 20 instead of north for the first half hour, then the route's own orders.
    FittedProgram program;
    program.orders = {{route.start_time, 70, 20, 0, 1, search::OrderKind::heading}};
    program.end = route.start_time + 1800;
    program.max_orders = 0;

    const Replay r = replay(setup, wind, route, route.start, end.lat, end.lon, 0.5, nullptr, program);
    EXPECT_EQ(r.at, route.start_time + 1800);
    EXPECT_NEAR(r.drift, 0, 1e-9);
    // Two 5 NM legs 20 degrees apart (the Jib makes 10 kt at twa 90 and at twa 70).
    EXPECT_NEAR(r.apart, 2 * 5 * std::sin(10 * M_PI / 180), 0.01);
    // Back on the route's orders the programme's boat sails parallel to the route's, so it
    // misses the destination's circle by about as much as it was apart, less the legs' closing.
    EXPECT_TRUE(r.route.reached);
    EXPECT_FALSE(r.program.reached);
    EXPECT_GT(r.program.value, 0.5);
    EXPECT_LT(r.program.value, r.apart);
    EXPECT_GT(r.behind, -r.apart);
    EXPECT_LT(r.behind, r.apart);
}

TEST(Replay, ARouteThatDidNotArrive) {
    const search::BoatSetup setup = search::boat_fixture::setup(0, 0, true);
    const wind::WindSource wind = east_wind();
    const KeptRoute route = sailed_route(setup, wind, start_state(), kLegs, 90, search::EndReason::WindEnded);
    const search::RoutePoint& end = route.points.back();
    const FittedProgram program = fit_program(route.points, route.start_time, false, 0.5, 0);
    ASSERT_EQ(program.orders.size(), 1u);
    // A destination 20 NM due north of the route's end.
    const double dest_lat = end.lat + 20 / (geometry::kEarthRadiusNm * M_PI / 180);
    const Replay r = replay(setup, wind, route, route.start, dest_lat, end.lon, 1, nullptr, program);
    EXPECT_FALSE(r.route.reached);
    EXPECT_FALSE(r.program.reached);
    // Measured at the route's last time, though the tracks sail on after it.
    EXPECT_NEAR(r.route.value, 20, 1e-6);
    EXPECT_NEAR(r.program.value, 20, 1e-6);
    EXPECT_EQ(r.at, route.start_time + 1800);
}

TEST(Replay, AWindThatEndsCutsTheTracks) {
    const search::BoatSetup setup = search::boat_fixture::setup(0, 0, true);
    // The wind ends at 02:00, half an hour before the route's end at 02:30.
    const wind::WindSource wind = east_wind(2);
    const KeptRoute route = sailed_route(setup, east_wind(), start_state(), kLegs, 90, search::EndReason::Arrived);
    const search::RoutePoint& end = route.points.back();
    const FittedProgram program = fit_program(route.points, route.start_time, false, 24, 5);
    const Replay r = replay(setup, wind, route, route.start, end.lat, end.lon, 0.5, nullptr, program);
    EXPECT_FALSE(r.route.reached);
    EXPECT_FALSE(r.program.reached);
    // The tracks stop at 02:00, 5 NM short of the end (heading 10 at 10 kt).
    EXPECT_NEAR(r.route.value, 5, 0.01);
    EXPECT_NEAR(r.drift, 5, 0.01);
}

TEST(Replay, AHeldRouteCutLater) {
    const search::BoatSetup setup = search::boat_fixture::setup(0, 0, true);
    const wind::WindSource wind = east_wind();
    const KeptRoute route = sailed_route(setup, wind, start_state(), kLegs, 90, search::EndReason::Arrived);
    const search::RoutePoint& end = route.points.back();
    // From 45 minutes on: half way along the twa leg.
    const auto later = route_from(route, route.start, route.start_time + 2700);
    ASSERT_TRUE(later.has_value());
    const FittedProgram program = fit_program(later->points, later->start_time, false, 24, 5);
    ASSERT_EQ(program.orders.size(), 2u);
    EXPECT_EQ(program.orders[0].time, route.start_time + 2700);
    const Replay r = replay(setup, wind, *later, later->start, end.lat, end.lon, 0.5, nullptr, program);
    // The cut point is interpolated in latitude and longitude, a hair off the rhumb line.
    EXPECT_NEAR(r.drift, 0, 1e-3);
    EXPECT_NEAR(r.apart, 0, 1e-3);
    EXPECT_TRUE(r.program.reached);
}

}  // namespace
}  // namespace mrv::plans
