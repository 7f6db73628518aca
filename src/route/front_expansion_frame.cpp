#include "route/front_expansion_frame.hpp"

#include <cmath>

namespace mrv::route {
namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRadian = 0.017453292519943295;

struct SmallSinCos {
    double sin;
    double cos;
};

// Taylor polynomials of sine and cosine, in the step's nested order, up to 0.2 rad.
SmallSinCos small_sin_cos(double h) {
    if (!(std::fabs(h) <= 0.2)) return {std::sin(h), std::cos(h)};
    const double q = h * h;
    double s = 1.0 - (1.0 - q / 72.0) * (q / 42.0);
    s = s * (q / -20.0) + 1.0;
    s = s * (q / -6.0) + 1.0;
    double c = 1.0 - (1.0 - q / 56.0) * (q / 30.0);
    c = c * (q / -12.0) + 1.0;
    c = c * (-0.5 * q) + 1.0;
    return {s * h, c};
}

}  // namespace

Vec3 step_end_unit(double sin_lat, double cos_lat, double sin_lon, double cos_lon, double dlat, double dlon) {
    const SmallSinCos a = small_sin_cos(dlat);
    const SmallSinCos o = small_sin_cos(dlon);
    const double sp = sin_lat * a.cos + cos_lat * a.sin;
    const double cp = cos_lat * a.cos - sin_lat * a.sin;
    const double sl = sin_lon * o.cos + cos_lon * o.sin;
    const double cl = cos_lon * o.cos - sin_lon * o.sin;
    return {cp * cl, cp * sl, sp};
}

FanPlace fan_place(const Leg& leg, const Vec3& u) {
    const double z = dot(leg.origin, u);
    const double x = dot(leg.right, u);
    const double y = dot(leg.axis, u);
    return {std::atan2(x, y) * kRadToDeg, std::atan2(std::sqrt(x * x + y * y), z) * kEarthRadiusNm};
}

double leg_progress(const Leg& leg, const FanPlace& place, double last_speed, const FrontPoint& end,
                    double order_cost, std::uint32_t orders) {
    const double d = place.distance;
    double base = d;
    if (leg.toward_mark != 0) {
        base = -d;
    } else if (leg.fold_distance > 0.0) {
        const double along = leg.fold_distance * std::cos(place.azimuth * kDegToRadian);
        if (along > 0.0 && d > along) base = 2.0 * along - d;
    }
    return base - last_speed * (1.0 - end.penalty_ratio) * end.penalty_left / 3600.0 - order_cost * double(orders);
}

}  // namespace mrv::route
