#include "route/route_search_geometry.hpp"

#include <cmath>
#include <numbers>

#include "route/wrap.hpp"

namespace mrv::route {
namespace {

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kDeg = 180.0 / std::numbers::pi;

}  // namespace

double wrap_near(double lon, double reference) { return reference + wrap180(lon - reference); }

double initial_bearing(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = lat1 * kRad;
    const double p2 = lat2 * kRad;
    const double dl = (lon2 - lon1) * kRad;
    const double y = std::sin(dl) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    return wrap360(std::atan2(y, x) * kDeg);
}

LatLonDeg destination_point(double lat, double lon, double bearing, double distance) {
    const double p1 = lat * kRad;
    const double th = bearing * kRad;
    const double d = distance / kEarthRadiusNm;
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(th));
    const double dl = std::atan2(std::sin(th) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    return {p2 * kDeg, lon + dl * kDeg};
}

void set_leg_frame(Leg& leg, double origin_lat, double origin_lon, double axis_bearing) {
    const double phi = origin_lat * kRad;
    const double lam = origin_lon * kRad;
    const double u = axis_bearing * kRad;
    const Vec3 e = {-std::sin(lam), std::cos(lam), 0.0};
    const Vec3 n = {-std::sin(phi) * std::cos(lam), -std::sin(phi) * std::sin(lam), std::cos(phi)};
    const double cu = std::cos(u);
    const double su = std::sin(u);
    leg.origin = unit_vector(origin_lat, origin_lon);
    leg.right = {e[0] * cu - n[0] * su, e[1] * cu - n[1] * su, e[2] * cu - n[2] * su};
    leg.axis = {n[0] * cu + e[0] * su, n[1] * cu + e[1] * su, n[2] * cu + e[2] * su};
    leg.axis_bearing = axis_bearing;
}

}  // namespace mrv::route
