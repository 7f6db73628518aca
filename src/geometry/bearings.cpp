/*
 * Computes bearings and destinations by spherical trigonometry, working in radians inside and
 * taking and giving degrees.
 */
#include "geometry/bearings.hpp"

#include <cmath>

#include "geometry/wrap.hpp"

namespace mrv::geometry {
double wrap_near(double lon, double reference) { return reference + wrap180(lon - reference); }

double initial_bearing(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = lat1 * kDegToRad;
    const double p2 = lat2 * kDegToRad;
    const double dl = (lon2 - lon1) * kDegToRad;
    const double y = std::sin(dl) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    // atan2 gives angles either side of north, so -90 comes back as 270.
    return wrap360(std::atan2(y, x) * kRadToDeg);
}

LatLonDeg destination_point(double lat, double lon, double bearing, double distance) {
    const double p1 = lat * kDegToRad;
    const double th = bearing * kDegToRad;
    const double d = distance / kEarthRadiusNm;
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(th));
    const double dl = std::atan2(std::sin(th) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    // The longitude may leave the usual range: a change of 2 from 179 gives 181, continuous with
    // the start. Compare it with others only after wrapping.
    return {p2 * kRadToDeg, lon + dl * kRadToDeg};
}

}  // namespace mrv::geometry
