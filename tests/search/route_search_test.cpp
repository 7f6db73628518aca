#include "search/route_search.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "boat/speed_table.hpp"
#include "gates/gate_line.hpp"
#include "geometry/geodesy.hpp"
#include "route_search_fixture.hpp"
#include "search/search_control.hpp"
#include "support/land_fixture.hpp"

namespace mrv::search {
namespace {

using namespace search_fixture;
using wind::wind_fixture::at;

// Slow close to the wind: its best upwind VMG is found in its speed table.
const BoatSetup& upwind_boat() {
    static const BoatSetup s = setup_of(make_boat(steady_rows({0, 5, 8, 9, 9, 8, 7})));
    return s;
}

SearchStart toward(double time, double lat, double lon, double heading, double twa, double dlat, double dlon,
                   double radius) {
    SearchStart s = start_at(time, lat, lon, heading, twa);
    s.destination_lat = dlat;
    s.destination_lon = dlon;
    s.destination_radius = radius;
    return s;
}

TEST(RouteSearch, ReachArrivesAtDistanceOverSpeed) {
    // A wind from the north, a boat making 10 kt at any angle, a point one degree east.
    const wind::WindSource wind = uniform_wind(0, 15);
    const SearchStart start = toward(at(10), 0, 0, 90, -90, 0, 1, 0.5);
    const SearchResult r = route(flat_boat(), wind, start, {}, SearchSettings::defaults());
    ASSERT_EQ(r.reason, EndReason::Arrived);
    const double hours = (geometry::kNmPerDegree - 0.5) / 10;
    const double took = r.end_time - r.start_time;
    EXPECT_GE(took, hours * 3600 - 1);
    EXPECT_LE(took, hours * 3600 + 600);  // within one step
    EXPECT_EQ(r.to_go, 0);
    EXPECT_NEAR(geometry::distance_nm(r.points.back().lat, r.points.back().lon, 0, 1), 0.5, 0.01);
    EXPECT_EQ(r.end.time, r.end_time);
}

TEST(RouteSearch, UpwindTacksAndIsNoFasterThanBestVmg) {
    const wind::WindSource wind = uniform_wind(0, 15);
    const SearchStart start = toward(at(10), 0, 0, 45, -45, 0.5, 0, 0.5);
    const SearchResult r = route(upwind_boat(), wind, start, {}, SearchSettings::defaults());
    ASSERT_EQ(r.reason, EndReason::Arrived);
    const auto table = boat::speed_table(*upwind_boat().boat, 0, false);
    const double vmg = table->columns[150].up_vmg;
    ASSERT_GT(vmg, 0);
    const double best = (0.5 * geometry::kNmPerDegree - 0.5) / vmg * 3600;
    const double took = r.end_time - r.start_time;
    EXPECT_GE(took, best);
    EXPECT_LE(took, best * 1.15);
    bool port = false;
    bool starboard = false;
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
        port = port || r.points[i].twa < 0;
        starboard = starboard || r.points[i].twa > 0;
    }
    EXPECT_TRUE(port && starboard) << "the route does not tack";
}

TEST(RouteSearch, RouteAroundAnIslandNeverCrossesLand) {
    // The island of the test world lies across the straight course.
    const land::LandIndex& land = land::land_test::test_world_index();
    const wind::WindSource wind = uniform_wind(0, 15);
    SearchStart start = toward(at(10), 10.25, 9.7, 90, -90, 10.25, 10.8, 0.5);
    start.land = borrowed(land);
    ASSERT_TRUE(land.crosses(10.25, 9.7, 10.25, 10.8));
    const SearchResult r = route(flat_boat(), wind, start, {}, SearchSettings::defaults());
    ASSERT_EQ(r.reason, EndReason::Arrived);
    ASSERT_GE(r.points.size(), 2u);
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
        const RoutePoint& a = r.points[i];
        const RoutePoint& b = r.points[i + 1];
        EXPECT_FALSE(land.crosses(a.lat, a.lon, b.lat, b.lon)) << "leg " << i;
    }
    const double straight = (geometry::distance_nm(10.25, 9.7, 10.25, 10.8) - 0.5) / 10 * 3600;
    EXPECT_GT(r.end_time - r.start_time, straight);
}

TEST(RouteSearch, GatePassedOnItsSide) {
    // A line across the equator at 1 E, 24 NM long; the start lies 30 NM west of it. Crossed to
    // starboard (from west to east) it is on the way; to port (from east to west) the boat must
    // sail round an end and come back through it.
    const wind::WindSource wind = uniform_wind(0, 15);
    struct Case {
        boat::Side side;
        bool from_east;
        double at_least;  // NM
    };
    const Case cases[] = {
        {boat::Side::starboard, false, 30 - 1e-6},
        {boat::Side::port, true, geometry::distance_nm(0, 0.5, -0.2, 1)},
    };
    for (const Case& c : cases) {
        const gates::GateGroup g = gate(-0.2, 1, 0.2, 1, c.side);
        const gates::GateLine& line = g.lines->front();
        SearchStart start = toward(at(10), 0, 0.5, 90, -90, 0, 0, 0.5);
        const std::vector<gates::SearchMark> marks = {g};
        const SearchResult r = route(flat_boat(), wind, start, marks, SearchSettings::defaults());
        ASSERT_EQ(r.reason, EndReason::Arrived) << c.from_east;
        ASSERT_GE(r.points.size(), 2u);
        for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
            const RoutePoint& a = r.points[i];
            const RoutePoint& b = r.points[i + 1];
            EXPECT_FALSE(line.crossed(a.lat, a.lon, b.lat, b.lon)) << "the wrong way, leg " << i;
        }
        // The route ends on the line, coming from the side it is crossed from.
        const RoutePoint& end = r.points.back();
        const RoutePoint& before = r.points[r.points.size() - 2];
        EXPECT_NEAR(end.lon, 1, 1e-4);
        EXPECT_LE(std::fabs(end.lat), 0.2);
        EXPECT_EQ(before.lon > 1, c.from_east);
        EXPECT_TRUE(line.approach_side(before.lat, before.lon));
        EXPECT_GE(r.end_time - r.start_time, c.at_least / 10 * 3600);
    }
}

TEST(RouteSearch, CourseTestChoosesOneSearchOverAllMarks) {
    // Two waypoints of 5 NM: one stage loop over both. A first waypoint of 25 NM: its circle is
    // seen far off the course from its aim point, and the leg-by-leg search runs instead.
    const wind::WindSource wind = uniform_wind(0, 15);
    struct Case {
        double radius;
        bool one_search;
    };
    for (const Case& c : {Case{5, true}, Case{25, false}}) {
        const std::vector<gates::SearchMark> marks = {gates::Waypoint{0, 1, c.radius}, gates::Waypoint{0, 2, 5}};
        const SearchStart start = toward(at(10), 0, 0, 90, -90, 0, 2, 5);
        auto live = std::make_shared<LiveProgress>();
        const SearchResult r = route(flat_boat(), wind, start, marks, SearchSettings::defaults(),
                                     SearchControl{{}, live, std::chrono::milliseconds(200)});
        EXPECT_EQ(r.reason, EndReason::Arrived) << c.radius;
        ASSERT_EQ(r.crossings.size(), 1u) << c.radius;
        const std::uint32_t searches = live->lock()->search;
        if (c.one_search) {
            EXPECT_EQ(searches, 1u);
        } else {
            EXPECT_GE(searches, 2u);
        }
        // The crossing point lies on the first circle.
        const RoutePoint& p = r.points[r.crossings[0].point];
        EXPECT_EQ(p.time, r.crossings[0].time);
        EXPECT_NEAR(geometry::distance_nm(p.lat, p.lon, 0, 1), c.radius, 0.05) << c.radius;
    }
}

TEST(RouteSearch, LegByLegWithOpenFanRetries) {
    // Through a port gate (crossed from east to west), then back to a point west of it: each gate
    // target is also searched with an open fan toward it.
    const wind::WindSource wind = uniform_wind(0, 15);
    const gates::GateGroup g = gate(-0.2, 1, 0.2, 1, boat::Side::port);
    const gates::GateLine& line = g.lines->front();
    const std::vector<gates::SearchMark> marks = {g, gates::Waypoint{0, 0.6, 1}};
    const SearchStart start = toward(at(10), 0, 0.5, 90, -90, 0, 0, 0.5);
    auto live = std::make_shared<LiveProgress>();
    const SearchResult r = search(flat_boat(), wind, start, marks, SearchSettings::defaults(), true,
                                  SearchControl{{}, live, std::chrono::milliseconds(200)});
    ASSERT_EQ(r.reason, EndReason::Arrived);
    EXPECT_EQ(live->lock()->search, 3u);  // the gate, its open-fan retry, the last point
    ASSERT_EQ(r.crossings.size(), 1u);
    const RoutePoint& at_gate = r.points[r.crossings[0].point];
    EXPECT_NEAR(at_gate.lon, 1, 1e-4);
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
        const RoutePoint& a = r.points[i];
        const RoutePoint& b = r.points[i + 1];
        EXPECT_FALSE(line.crossed(a.lat, a.lon, b.lat, b.lon)) << "the wrong way, leg " << i;
    }
    EXPECT_NEAR(geometry::distance_nm(r.points.back().lat, r.points.back().lon, 0, 0.6), 1, 0.01);
    EXPECT_EQ(r.start_time, at(10));
    EXPECT_EQ(r.isochrones.front().nodes.size(), 1u);
}

TEST(RouteSearch, UnreachedMarkEndsWithTheBestPartialRoute) {
    const wind::WindSource wind = uniform_wind(0, 15);
    const std::vector<gates::SearchMark> marks = {gates::Waypoint{0, 0.5, 1}, gates::Waypoint{0, 5, 1}};
    SearchStart start = toward(at(10), 0, 0, 90, -90, 0, 5, 1);
    start.time_limit = at(16);
    SearchSettings s = SearchSettings::defaults();
    s.course = false;
    const SearchResult r = route(flat_boat(), wind, start, marks, s);
    EXPECT_EQ(r.reason, EndReason::LengthReached);
    EXPECT_EQ(r.end_time, at(16));
    ASSERT_EQ(r.crossings.size(), 1u);
    // Six hours at 10 kt from the start: 60 NM along, 240 NM still to go to the second mark.
    EXPECT_NEAR(r.to_go, 5 * geometry::kNmPerDegree - 60, 5);
    EXPECT_EQ(r.points.front().time, at(10));
}

TEST(RouteSearch, AimPoints) {
    // A gate whose first end lies due east of a position on the equator, its line running north.
    const gates::GateGroup g = gate(0, 1, 1, 1, boat::Side::any);
    const geometry::LatLonDeg a = aim_point(g, 0, 0, 0);
    EXPECT_NEAR(a.lat, 0, 1e-9);
    EXPECT_NEAR(a.lon, 1 + 20 / geometry::kNmPerDegree, 1e-9);
    // From the east the aim point lies west of the end.
    EXPECT_NEAR(aim_point(g, 0, 2, 0).lon, 1 - 20 / geometry::kNmPerDegree, 1e-9);
    // A waypoint: 20 NM beyond its centre on the line from the position.
    const geometry::LatLonDeg w = aim_point(gates::Waypoint{1, 0, 3}, 0, 0, 0);
    EXPECT_NEAR(w.lat, 1 + 20 / geometry::kNmPerDegree, 1e-9);
    EXPECT_NEAR(w.lon, 0, 1e-9);
    // Longitudes come out near the reference.
    EXPECT_NEAR(aim_point(gates::Waypoint{0, 179.9, 1}, 0, 179, 179).lon, 179.9 + 20 / geometry::kNmPerDegree, 1e-9);
}

TEST(RouteSearch, RemainingDistancesAndObstacles) {
    const std::vector<gates::SearchMark> marks = {gates::Waypoint{0, 0, 1}, gate(0, 1, 1, 1, boat::Side::any),
                                                  gates::Waypoint{0, 3, 1}};
    const std::vector<double> rest = remaining_distances(marks);
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_NEAR(rest[0], 3 * geometry::kNmPerDegree, 1e-6);
    EXPECT_NEAR(rest[1], 2 * geometry::kNmPerDegree, 1e-6);
    EXPECT_EQ(rest[2], 0);

    const gates::GateGroup passed = gate(5, 5, 6, 5, boat::Side::port);
    const gates::GateGroup next = gate(7, 7, 8, 7, boat::Side::any);
    const std::vector<gates::GateGroup> own = {gate(9, 9, 9, 10, boat::Side::any)};
    const auto all = leg_obstacles(passed, &next, own);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].lines, passed.lines);
    EXPECT_EQ(all[1].lines, next.lines);
    EXPECT_EQ(all[2].lines, own[0].lines);
    EXPECT_EQ(leg_obstacles(std::nullopt, nullptr, own).size(), 1u);
}

}  // namespace
}  // namespace mrv::search
