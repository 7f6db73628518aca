/*
 * Thins a line in one pass, measuring from the last kept point so that small steps add up:
 * longitudes 0, 0.6, 1.2, 1.3 at tolerance 1 keep 0, 1.2 and 1.3.
 */
#include "geometry/line_thinning.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace mrv::geometry {

LonLatLine thin_line(const LonLatLine& line, double tolerance) {
    if (line.size() <= 2) return line;
    LonLatLine out;
    out.push_back(line.front());
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        const LonLat& last = out.back();
        const double d = std::max(std::abs(line[i].lon - last.lon), std::abs(line[i].lat - last.lat));
        if (d >= tolerance) out.push_back(line[i]);
    }
    out.push_back(line.back());
    return out;
}

}  // namespace mrv::geometry
