/*
 * Turns zone outlines into polygons whose longitudes run on without a jump at 180°, and measures a
 * bounding box in those same longitudes. A position must therefore be shifted near the box before
 * it is compared with it.
 */
#include "gates/zone_polygon.hpp"

#include <cmath>
#include <limits>

#include "geometry/wrap.hpp"

namespace mrv::gates {
namespace {

// Widens [lo, hi] to hold v; a value that is not a number leaves it as it is.
void widen(double v, double& lo, double& hi) {
    if (std::isnan(v)) return;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
}

ZonePolygon prepare_zone(const ZoneOutline& zone) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    ZonePolygon out;
    out.name = zone.name;
    // Inverted bounds let the first vertex set both ends.
    out.box = {inf, -inf, inf, -inf};
    out.points.reserve(zone.vertices.size());
    for (const ZoneVertex& v : zone.vertices) {
        // Vertices at 179 and -179 differ by -358, wrapped to 2, so the second is stored as 181.
        double lon =
            out.points.empty() ? v.lon : out.points.back().lon + geometry::wrap180(v.lon - out.points.back().lon);
        out.points.push_back({lon, v.lat});
        widen(v.lat, out.box.lat_min, out.box.lat_max);
        widen(lon, out.box.lon_min, out.box.lon_max);
    }
    return out;
}

}  // namespace

void prepare_zones(std::span<const ZoneOutline> zones, std::vector<ZonePolygon>& out) {
    out.reserve(out.size() + zones.size());
    for (const ZoneOutline& zone : zones) out.push_back(prepare_zone(zone));
}

}  // namespace mrv::gates
