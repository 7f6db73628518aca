/*
 * Casts a ray towards greater longitudes and flips the answer at each edge it crosses.
 */
#include "geometry/polygon.hpp"

#include "geometry/wrap.hpp"

namespace mrv::geometry {

bool polygon_contains(std::span<const LonLat> points, double lon, double lat) {
    if (points.empty()) return false;
    bool inside = false;
    const LonLat* p = &points.back();
    double p_lon = lon + wrap180(p->lon - lon);
    for (const LonLat& q : points) {
        double q_lon = lon + wrap180(q.lon - lon);
        // The strict comparisons count a shared vertex consistently and skip level edges, so the
        // division never meets equal latitudes.
        if ((lat < p->lat) != (lat < q.lat) && lon < p_lon + (q_lon - p_lon) * (lat - p->lat) / (q.lat - p->lat)) {
            inside = !inside;
        }
        p = &q;
        p_lon = q_lon;
    }
    return inside;
}

}  // namespace mrv::geometry
