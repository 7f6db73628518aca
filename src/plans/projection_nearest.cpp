/*
 * Finds where a projected track passes closest to a target and cuts the track there.
 * nearest_on_route walks the segments on a flat chart centred on the target, remembers the best
 * segment and the fraction along it, and measures the great-circle distance once at the end.
 * clip_projection uses the time of that point to choose which points to keep.
 */
#include "plans/projection_nearest.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/fatal.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"

namespace mrv::plans {
namespace {

// NM north and east of the target.
struct Offset {
    double north = 0;
    double east = 0;
};

struct Chart {
    double lat = 0;
    double lon = 0;
    double cos_lat = 1;

    [[nodiscard]] Offset offset(const search::SailState& s) const {
        // Wrapping the difference keeps places on either side of the 180 meridian close: 179.9 and
        // -179.9 are 0.2 degrees apart, or 12 NM at the equator.
        return {60.0 * (s.lat - lat), 60.0 * geometry::wrap180(s.lon - lon) * cos_lat};
    }
};

double length(double north, double east) { return std::hypot(north, east); }

double lerp(double a, double b, double f) { return a + (b - a) * f; }

}  // namespace

NearestPoint nearest_on_route(const Projection& projection, double lat, double lon) {
    const std::vector<search::ProjectionPoint>& points = projection.points;
    expect(!points.empty(), "a projection without points");
    const Chart chart{lat, lon, std::cos(lat * geometry::kDegToRad)};

    Offset a = chart.offset(points[0].state);
    double best = length(a.north, a.east);
    std::size_t segment = 0;  // its first point
    double param = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Offset b = chart.offset(points[i].state);
        const double dn = b.north - a.north;
        const double de = b.east - a.east;
        const double len2 = dn * dn + de * de;
        // The target is the chart's origin, so this is the foot of the perpendicular from it, held
        // within the segment. From a at north -3, east 4 to b at north 3, east 4, f = 18 / 36 =
        // 0.5 and the distance is 4. A segment of no length uses its start.
        const double f = len2 > 0 ? std::clamp(-(a.north * dn + a.east * de) / len2, 0.0, 1.0) : 0.0;
        const double d = length(a.north + dn * f, a.east + de * f);
        if (d < best) {
            best = d;
            segment = i - 1;
            param = f;
        }
        a = b;
    }

    const search::SailState& p = points[segment].state;
    // A projection of one point has no second end, so the point stands in for both.
    const search::SailState& q = segment + 1 < points.size() ? points[segment + 1].state : p;
    NearestPoint n{lerp(p.time, q.time, param), lerp(p.lat, q.lat, param), lerp(p.lon, q.lon, param), 0};
    n.distance_nm = geometry::distance_nm(n.lat, n.lon, lat, lon);
    return n;
}

std::pair<Projection, NearestPoint> clip_projection(const Projection& projection, double lat, double lon) {
    const NearestPoint n = nearest_on_route(projection, lat, lon);
    const std::vector<search::ProjectionPoint>& points = projection.points;
    if (!(n.time < points.back().state.time - 1e-6)) return {projection, n};

    Projection cut;
    cut.end = ProjectionEnd::clipped;
    const double x = n.time;
    std::size_t i = 0;
    for (; i < points.size() && points[i].state.time < x - 1e-6; ++i) cut.points.push_back(points[i]);
    // The nearest place is the start itself, so the cut projection is that one point.
    if (i == 0) {
        cut.points.push_back(points[0]);
        return {std::move(cut), n};
    }
    const search::ProjectionPoint& q = points[i - 1];
    // In range because the last point's time is above x - 1e-6 after the early return, so the loop
    // stops at it or sooner.
    const search::ProjectionPoint& p = points[i];
    const double span = p.state.time - q.state.time;
    const double f = span > 0 ? std::clamp((x - q.state.time) / span, 0.0, 1.0) : 1.0;
    if (f > 0) {
        search::ProjectionPoint mid = p;
        mid.state.time = lerp(q.state.time, p.state.time, f);
        mid.state.lat = lerp(q.state.lat, p.state.lat, f);
        mid.state.lon = lerp(q.state.lon, p.state.lon, f);
        // The distance is that of the shortened step; wind, speed, penalty and maneuvers stay
        // those of the whole step.
        mid.distance = p.distance * f;
        cut.points.push_back(mid);
    }
    return {std::move(cut), n};
}

}  // namespace mrv::plans
