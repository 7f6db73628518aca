#pragma once
// A finished route taken up again later: cut at a time after its start, so that a programme
// or a sail run can begin where the boat is by then.
#include <span>
#include <vector>

#include "base/error.hpp"
#include "search/maneuver_costs.hpp"
#include "search/route_point.hpp"
#include "search/search_result.hpp"

namespace mrv::plans {

// What a kept route carries for the questions asked of it later.
struct KeptRoute {
    std::vector<search::RoutePoint> points;  // time ascending
    double start_time = 0;  // seconds since 1970
    search::SailState start;  // the boat at start_time
    search::EndReason reason = search::EndReason::Arrived;
};

struct RoutePosition {
    double lat = 0;
    double lon = 0;
};

// Where the route is at time t: linear in latitude and longitude on the first pair of
// neighbouring points whose times enclose t, else at the last point. `points` must not be empty.
RoutePosition route_position_at(std::span<const search::RoutePoint> points, double t);

// The route from time `t` on. Near its start (t within 1 s of it), within its last minute, or
// with fewer than two points, the route as it is with `start` as its start state. Otherwise
// its first point is the point sailed from at t, moved to t and to the position interpolated
// there, without maneuvers, followed by the later points; the start state is the boat there
// (no penalty running, the point's stamina, sail and tack).
// A time after the route's last point (after its start when it has none) is an error: the
// route from its beginning would hand back orders already in the past.
Result<KeptRoute> route_from(const KeptRoute& route, const search::SailState& start, double t);

}  // namespace mrv::plans
