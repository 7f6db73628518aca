/*
 * Cuts a finished route at a later time so that it can be sailed on from there. route_from refuses
 * a time past the end, hands back the whole route where a cut would change little, and otherwise
 * puts a new first point, placed by route_position_at, before the points still to come.
 */
#include "plans/route_from.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#include "base/time_forms.hpp"
#include "plans/epoch_seconds.hpp"

namespace mrv::plans {

// Longitudes along a route are continuous, so they interpolate without wrapping.
RoutePosition route_position_at(std::span<const search::RoutePoint> points, double t) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const search::RoutePoint& a = points[i];
        const search::RoutePoint& b = points[i + 1];
        if (a.time <= t && t <= b.time) {
            // Two points at the same time would divide by zero, so the earlier one is used.
            // Between times 1000 and 1600, t = 1300 gives 0.5.
            const double f = b.time == a.time ? 0.0 : (t - a.time) / (b.time - a.time);
            return {a.lat + (b.lat - a.lat) * f, a.lon + (b.lon - a.lon) * f};
        }
    }
    return {points.back().lat, points.back().lon};
}

Result<KeptRoute> route_from(const KeptRoute& route, const search::SailState& start, double t) {
    const double s = route.start_time;
    const double e = route.points.empty() ? s : route.points.back().time;
    if (!(t <= e)) {  // a time that is not a number too
        return fail("the time {} is after the route's end at {}", utc_minutes_text(from_epoch_seconds(t)),
                    utc_minutes_text(from_epoch_seconds(e)));
    }
    // Past this test t lies more than 60 s before the last point, so at least one later point is
    // left to follow the new first one.
    if (t <= s + 1 || route.points.size() < 2 || t >= e - 60) {
        KeptRoute same = route;
        same.start = start;
        return same;
    }

    const std::span<const search::RoutePoint> points = route.points;
    const RoutePosition at = route_position_at(points, t);
    // The point sailed from at t: the last at or before it (the first, should none be).
    const auto later = std::upper_bound(points.begin(), points.end(), t,
                                        [](double time, const search::RoutePoint& p) { return time < p.time; });
    const search::RoutePoint& from = later == points.begin() ? points.front() : *(later - 1);

    KeptRoute out = route;
    // `points`, `from` and `later` refer to the route passed in, so emptying the copy leaves them
    // valid.
    out.points.clear();
    out.points.reserve(std::size_t(points.end() - later) + 1);
    search::RoutePoint first = from;
    first.time = t;
    first.lat = at.lat;
    first.lon = at.lon;
    first.maneuvers = 0;
    out.points.push_back(first);
    out.points.insert(out.points.end(), later, points.end());
    out.start_time = t;
    out.start = search::SailState{
        .time = t,
        .lat = at.lat,
        .lon = at.lon,
        .heading = first.heading,
        .twa = first.twa,
        .penalty_left = 0,
        .penalty_ratio = 1,
        .stamina = std::clamp(first.stamina, 0.0, 100.0),
        .sail = first.sail,
        .tack = first.tack != 0,
    };
    return out;
}

}  // namespace mrv::plans
