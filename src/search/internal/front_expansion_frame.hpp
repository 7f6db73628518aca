#pragma once
// Where a step's end lies in a leg's fan (its azimuth off the axis and its distance from the
// origin) and what progress that is worth. Inline: the search asks them for every step.
#include <cmath>
#include <cstdint>
#include <optional>

#include "geometry/geodesy.hpp"
#include "geometry/trig_table.hpp"
#include "search/leg.hpp"
#include "search/search_node.hpp"

namespace mrv::search {

// The end position's unit vector from the start's sines and cosines of latitude and longitude
// and the step's changes (radians), by the sum formulas; the changes' sines and cosines by
// their Taylor polynomials up to 0.2 rad.
inline geometry::Vec3 step_end_unit(double sin_lat, double cos_lat, double sin_lon, double cos_lon, double dlat,
                                    double dlon) {
    const geometry::SinCos a = geometry::small_sin_cos(dlat);
    const geometry::SinCos o = geometry::small_sin_cos(dlon);
    const double sp = sin_lat * a.cos + cos_lat * a.sin;
    const double cp = cos_lat * a.cos - sin_lat * a.sin;
    const double sl = sin_lon * o.cos + cos_lon * o.sin;
    const double cl = cos_lon * o.cos - sin_lon * o.sin;
    return {cp * cl, cp * sl, sp};
}

struct FanPlace {
    double azimuth = 0;  // degrees off the leg's axis, positive to the right
    double distance = 0;  // NM from the fan origin
};

// The place when its azimuth is within `fan` degrees of the axis, else none: a point outside
// the fan costs no distance.
inline std::optional<FanPlace> fan_place_within(const Leg& leg, const geometry::Vec3& u, double fan) {
    const double x = geometry::dot(leg.right, u);
    const double y = geometry::dot(leg.axis, u);
    const double azimuth = std::atan2(x, y) * geometry::kRadToDeg;
    if (!(std::fabs(azimuth) <= fan)) return std::nullopt;
    const double z = geometry::dot(leg.origin, u);
    return FanPlace{azimuth, std::atan2(std::sqrt(x * x + y * y), z) * geometry::kEarthRadiusNm};
}

// The progress of a state at that place: minus the distance on a leg measured toward its mark;
// folded back beyond the finish on a leg with a fold distance; then less the speed lost to the
// penalty still to run and the cost of the orders given.
inline double leg_progress(const Leg& leg, const FanPlace& place, double last_speed, const FrontPoint& end,
                           double order_cost, std::uint32_t orders) {
    const double d = place.distance;
    double base = d;
    if (leg.toward_mark) {
        base = -d;
    } else if (leg.fold_distance > 0.0) {
        const double along = leg.fold_distance * std::cos(place.azimuth * geometry::kDegToRad);
        if (along > 0.0 && d > along) base = 2.0 * along - d;
    }
    return base - last_speed * (1.0 - end.penalty_ratio) * end.penalty_left / 3600.0 - order_cost * double(orders);
}

}  // namespace mrv::search
