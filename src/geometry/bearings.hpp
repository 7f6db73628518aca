#pragma once
// Bearings on the sphere: initial bearings, points at a bearing and distance, and longitudes
// wrapped near a reference.
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"

namespace mrv::geometry {

// A longitude replaced by reference + its difference to the reference brought into (-180, 180].
double wrap_near(double lon, double reference);

// The initial great-circle bearing from the first position to the second, degrees [0, 360).
double initial_bearing(double lat1, double lon1, double lat2, double lon2);

// The position reached from (lat, lon) along the great circle of initial bearing `bearing` after
// `distance` NM. The longitude is lon plus the change, not wrapped.
LatLonDeg destination_point(double lat, double lon, double bearing, double distance);

}  // namespace mrv::geometry
