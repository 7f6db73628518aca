/*
 * Tests positions and steps against prepared zones. Each test first moves the longitude to the
 * turn nearest the middle of the zone's box, then rejects by box, and only then runs the costlier
 * polygon work. Zones are scanned in their stored order, so where zones overlap the earlier one is
 * reported.
 */
#include "gates/zone_set.hpp"

#include <algorithm>

#include "geometry/polygon.hpp"
#include "geometry/wrap.hpp"

namespace mrv::gates {
namespace {

double box_middle_lon(const ZoneBox& box) { return (box.lon_min + box.lon_max) / 2.0; }

// (q - p) x (r - p) on the plane of longitude and latitude.
double turn(const geometry::LonLat& p, const geometry::LonLat& q, const geometry::LonLat& r) {
    return (q.lon - p.lon) * (r.lat - p.lat) - (q.lat - p.lat) * (r.lon - p.lon);
}

// p within the box spanned by a and b, bounds included.
bool within_box(const geometry::LonLat& p, const geometry::LonLat& a, const geometry::LonLat& b) {
    return p.lon >= std::min(a.lon, b.lon) && p.lon <= std::max(a.lon, b.lon) && p.lat >= std::min(a.lat, b.lat) &&
           p.lat <= std::max(a.lat, b.lat);
}

bool opposite(double u, double v) { return (u > 0.0 && v < 0.0) || (u < 0.0 && v > 0.0); }

// Strictly opposite turns on both segments mean a proper crossing. A zero turn means the point is
// in line with the other segment, and the box test then tells whether it lies on it, which makes a
// mere touch count.
bool edge_meets_step(const geometry::LonLat& u, const geometry::LonLat& v, const geometry::LonLat& a,
                     const geometry::LonLat& b) {
    const double e = turn(u, v, a);
    const double g = turn(u, v, b);
    const double i = turn(a, b, u);
    const double h = turn(a, b, v);
    if (opposite(e, g) && opposite(i, h)) return true;
    return (e == 0.0 && within_box(a, u, v)) || (g == 0.0 && within_box(b, u, v)) ||
           (i == 0.0 && within_box(u, a, b)) || (h == 0.0 && within_box(v, a, b));
}

}  // namespace

bool crosses(const ZonePolygon& zone, double lat_a, double lon_a, double lat_b, double lon_b) {
    // An empty zone's box has infinite bounds of opposite sign, whose middle is NaN, so it has to
    // be left out before the box is used.
    if (zone.points.empty()) return false;
    const ZoneBox& box = zone.box;
    const double c = box_middle_lon(box);
    // A is placed within 180° of the box's middle and B within 180° of A, so the step takes the
    // short way round. For a box from 178 to 184 the middle is 181: A at -178 becomes 182, and B
    // at 179 stays 179.
    const geometry::LonLat a{c + geometry::wrap180(lon_a - c), lat_a};
    const geometry::LonLat b{a.lon + geometry::wrap180(lon_b - a.lon), lat_b};
    if (std::max(a.lat, b.lat) < box.lat_min || std::min(a.lat, b.lat) > box.lat_max) return false;
    if (std::max(a.lon, b.lon) < box.lon_min || std::min(a.lon, b.lon) > box.lon_max) return false;
    // Catches a step lying wholly inside, which meets no edge. A step that starts inside and
    // leaves is found by the edge loop.
    if (geometry::polygon_contains(zone.points, b.lon, b.lat)) return true;
    const std::size_t n = zone.points.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (edge_meets_step(zone.points[k], zone.points[(k + 1) % n], a, b)) return true;
    }
    return false;
}

ZoneSet ZoneSet::of(std::span<const boat::RaceZone> zones) {
    std::vector<ZoneOutline> outlines;
    outlines.reserve(zones.size());
    for (const boat::RaceZone& z : zones) {
        ZoneOutline o{z.name, {}};
        o.vertices.reserve(z.points.size());
        for (const boat::LatLon& p : z.points) o.vertices.push_back({p.lat, p.lon});
        outlines.push_back(std::move(o));
    }
    std::vector<ZonePolygon> prepared;
    prepare_zones(outlines, prepared);
    return ZoneSet(std::move(prepared));
}

// The pointer refers into this set's own vector and is valid only as long as that is.
const ZonePolygon* ZoneSet::zone_at(double lat, double lon) const {
    for (const ZonePolygon& zone : zones_) {
        if (zone.points.empty()) continue;
        const ZoneBox& box = zone.box;
        const double c = box_middle_lon(box);
        const double x = c + geometry::wrap180(lon - c);
        if (lat < box.lat_min || lat > box.lat_max || x < box.lon_min || x > box.lon_max) continue;
        if (geometry::polygon_contains(zone.points, x, lat)) return &zone;
    }
    return nullptr;
}

}  // namespace mrv::gates
