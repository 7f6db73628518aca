#pragma once
// Fewer points for a line drawn on a map, its ends kept.
#include "geometry/polygon.hpp"

namespace mrv::geometry {

// The first and last points, and each other point at least `tolerance` degrees (the larger of
// the two differences) from the last one kept.
LonLatLine thin_line(const LonLatLine& line, double tolerance);

}  // namespace mrv::geometry
