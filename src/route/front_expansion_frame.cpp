/*
 * Turns the end of a step into a place in a leg's fan and that place into progress in nautical
 * miles. The end's unit vector is projected on the leg's right, axis and origin vectors, which
 * gives azimuth and distance; the progress then depends on the leg's kind.
 */
#include "route/front_expansion_frame.hpp"

#include <cmath>

#include "route/trig_table.hpp"

namespace mrv::route {
namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRadian = 0.017453292519943295;

}  // namespace

Vec3 step_end_unit(double sin_lat, double cos_lat, double sin_lon, double cos_lon, double dlat, double dlon) {
    const SinCos a = small_sin_cos(dlat);
    const SinCos o = small_sin_cos(dlon);
    const double sp = sin_lat * a.cos + cos_lat * a.sin;
    const double cp = cos_lat * a.cos - sin_lat * a.sin;
    const double sl = sin_lon * o.cos + cos_lon * o.sin;
    const double cl = cos_lon * o.cos - sin_lon * o.sin;
    return {cp * cl, cp * sl, sp};
}

std::optional<FanPlace> fan_place_within(const Leg& leg, const Vec3& u, double fan) {
    const double x = dot(leg.right, u);
    const double y = dot(leg.axis, u);
    const double azimuth = std::atan2(x, y) * kRadToDeg;
    // Written as a negated test so that a NaN azimuth is refused too.
    if (!(std::fabs(azimuth) <= fan)) return std::nullopt;
    const double z = dot(leg.origin, u);
    // The arc tangent stays accurate close to the origin, where an arc cosine of z would lose
    // digits.
    return FanPlace{azimuth, std::atan2(std::sqrt(x * x + y * y), z) * kEarthRadiusNm};
}

double leg_progress(const Leg& leg, const FanPlace& place, double last_speed, const FrontPoint& end,
                    double order_cost, std::uint32_t orders) {
    const double d = place.distance;
    double base = d;
    if (leg.toward_mark != 0) {
        base = -d;
    } else if (leg.fold_distance > 0.0) {
        // Example: fold distance 100 at azimuth 60 gives along = 50, so a point at 70 is worth 2 x
        // 50 - 70 = 30. Beyond 90 degrees off the axis along is negative and nothing folds.
        const double along = leg.fold_distance * std::cos(place.azimuth * kDegToRadian);
        if (along > 0.0 && d > along) base = 2.0 * along - d;
    }
    // Example: speed 10 with 360 s left at ratio 0.5 costs 10 x 0.5 x 360 / 3600 = 0.5 NM.
    return base - last_speed * (1.0 - end.penalty_ratio) * end.penalty_left / 3600.0 - order_cost * double(orders);
}

}  // namespace mrv::route
