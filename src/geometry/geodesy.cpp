/*
 * Converts between degrees, unit vectors and Mercator ordinates, and measures great-circle and
 * rhumb-line distances on one sphere, so that lengths from either formula are comparable.
 */
#include "geometry/geodesy.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/wrap.hpp"

namespace mrv::geometry {
Vec3 unit_vector(double lat, double lon) {
    const double phi = lat * kDegToRad;
    const double lam = lon * kDegToRad;
    const double c = std::cos(phi);
    return {c * std::cos(lam), c * std::sin(lam), std::sin(phi)};
}

double mercator_y(double lat) { return std::log(std::tan(std::numbers::pi / 4.0 + lat * kDegToRad / 2.0)) * kRadToDeg; }

double mercator_lat(double y) {
    return (2.0 * std::atan(std::exp(y * kDegToRad)) - std::numbers::pi / 2.0) * kRadToDeg;
}

double distance_nm(double lat1, double lon1, double lat2, double lon2) {
    const double phi1 = lat1 * kDegToRad;
    const double phi2 = lat2 * kDegToRad;
    const double s_phi = std::sin((phi2 - phi1) / 2.0);
    // No wrapping is needed: a full turn only flips the sign of this sine, which is squared below.
    const double s_lam = std::sin((lon2 * kDegToRad - lon1 * kDegToRad) / 2.0);
    const double h = std::sqrt(s_phi * s_phi + std::cos(phi1) * std::cos(phi2) * (s_lam * s_lam));
    // Rounding can lift h just above 1 for nearly opposite points, where asin would give NaN.
    return 2.0 * std::asin(std::min(h, 1.0)) * kEarthRadiusNm;
}

RhumbLine rhumb(double lat1, double lon1, double lat2, double lon2) {
    const double phi1 = lat1 * kDegToRad;
    const double phi2 = lat2 * kDegToRad;
    // From 170 to -170 the difference -340 becomes 20, so the line crosses 180° instead of going
    // round the globe.
    const double d_lam = wrap180(lon2 - lon1) * kDegToRad;
    const double d_phi = phi2 - phi1;
    const double d_psi = std::log(std::tan(std::numbers::pi / 4.0 + phi2 / 2.0)) -
                         std::log(std::tan(std::numbers::pi / 4.0 + phi1 / 2.0));
    // Along a parallel the stretched latitude difference vanishes: the ratio is the cosine.
    const double q = std::fabs(d_psi) > 1e-12 ? d_phi / d_psi : std::cos(phi1);
    double bearing = std::atan2(d_lam, d_psi) * kRadToDeg;
    if (bearing < 0.0) bearing += 360.0;
    // A tiny negative bearing plus 360 can round to exactly 360, which lies outside the range.
    if (bearing >= 360.0) bearing = 0.0;
    return {bearing, std::sqrt(q * q * (d_lam * d_lam) + d_phi * d_phi) * kEarthRadiusNm};
}

}  // namespace mrv::geometry
