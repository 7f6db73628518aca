#pragma once
// A projection's point nearest a target, and the projection cut there.
#include <utility>

#include "plans/projection.hpp"

namespace mrv::plans {

struct NearestPoint {
    double time = 0;
    double lat = 0;
    double lon = 0;
    double distance_nm = 0;  // great-circle, from the target
};

// The point of the track, between its points included, nearest the target on a flat chart
// around the target (60 NM a degree of latitude, that times cos(target latitude) a degree of
// longitude); of equally near places, the earliest. Its distance is the great-circle one.
NearestPoint nearest_on_route(const Projection& projection, double lat, double lon);

// The projection cut at its point nearest the target, ending `clipped`, when that point comes
// before its last; otherwise the projection whole. Returns the nearest point too.
std::pair<Projection, NearestPoint> clip_projection(const Projection& projection, double lat, double lon);

}  // namespace mrv::plans
