// Searches that must end: whatever the marks, every loop of the search advances.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "gates/gate_line.hpp"
#include "geometry/geodesy.hpp"
#include "route_search_fixture.hpp"
#include "search/route_search.hpp"

namespace mrv::search {
namespace {

using namespace search_fixture;
using wind::wind_fixture::at;

TEST(SearchEnd, AGateOfNoLengthThenAWaypoint) {
    // The gate's ends coincide at (0, 0.5): a point on the way to the waypoint at (0, 1).
    const wind::WindSource wind = uniform_wind(0, 15);
    SearchStart start = start_at(at(10), 0, 0, 90, 90);
    start.destination_radius = 0.5;
    start.time_limit = at(10) + 12 * 3600.0;
    const std::vector<gates::SearchMark> marks = {gate(0, 0.5, 0, 0.5), gates::Waypoint{0, 1, 0.5}};
    const SearchResult r = route(flat_boat(), wind, start, marks, SearchSettings::defaults());
    // Passed as the point it is, within the gate targets' radius, on the way to the waypoint.
    ASSERT_EQ(r.reason, EndReason::Arrived) << end_reason_text(r.reason);
    ASSERT_EQ(r.crossings.size(), 1u);
    const RoutePoint& at_gate = r.points[r.crossings[0].point];
    EXPECT_LE(geometry::distance_nm(at_gate.lat, at_gate.lon, 0, 0.5), 0.5 + 1e-6);
    EXPECT_LE(geometry::distance_nm(r.points.back().lat, r.points.back().lon, 0, 1), 0.5 + 1e-6);
}

}  // namespace
}  // namespace mrv::search
