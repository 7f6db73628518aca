#pragma once
// The sphere as the route search's entry sees it: initial bearings, points at a bearing and
// distance, longitudes wrapped near a reference, and the frame of a leg's fan.
#include <array>

#include "route/geodesy.hpp"
#include "route/leg.hpp"
#include "route/wrap.hpp"

namespace mrv::route {

// A longitude replaced by reference + its difference to the reference brought into (-180, 180].
double wrap_near(double lon, double reference);

// The initial great-circle bearing from the first position to the second, degrees [0, 360).
double initial_bearing(double lat1, double lon1, double lat2, double lon2);

// The position reached from (lat, lon) along the great circle of initial bearing `bearing` after
// `distance` NM. The longitude is lon plus the change, not wrapped.
LatLonDeg destination_point(double lat, double lon, double bearing, double distance);

// Fills the fan frame of a leg: the origin's unit vector, the unit vectors to the right of the
// axis and along it at the origin, and the axis bearing.
void set_leg_frame(Leg& leg, double origin_lat, double origin_lon, double axis_bearing);

}  // namespace mrv::route
