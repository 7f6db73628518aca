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

// A step's end in a leg's frame, before any arc tangent: to the right of the axis, along it,
// their length (the sine of the arc from the origin) and toward the origin (its cosine).
struct FanParts {
    double x = 0;
    double y = 0;
    double across = 0;
    double along = 0;
};

inline FanParts fan_parts(const Leg& leg, const geometry::Vec3& u) {
    const double x = geometry::dot(leg.right, u);
    const double y = geometry::dot(leg.axis, u);
    return {x, y, std::sqrt(x * x + y * y), geometry::dot(leg.origin, u)};
}

// A place's azimuth, and what its distance is computed from: the distance's arc tangent is
// taken only for a step whose cheaper bound below could not drop it.
struct FanAim {
    double azimuth = 0;  // degrees off the leg's axis, positive to the right
    double across = 0;  // the sine of the arc from the origin
    double along = 0;  // its cosine
};

// The aim when its azimuth is within `fan` degrees of the axis, else none.
inline std::optional<FanAim> fan_aim_of(const FanParts& p, double fan) {
    const double azimuth = std::atan2(p.x, p.y) * geometry::kRadToDeg;
    if (!(std::fabs(azimuth) <= fan)) return std::nullopt;
    return FanAim{azimuth, p.across, p.along};
}

inline std::optional<FanAim> fan_aim_within(const Leg& leg, const geometry::Vec3& u, double fan) {
    return fan_aim_of(fan_parts(leg, u), fan);
}

// The distance from the fan origin, NM.
inline double fan_distance(const FanAim& aim) { return std::atan2(aim.across, aim.along) * geometry::kEarthRadiusNm; }

inline FanPlace fan_place(const FanAim& aim) { return {aim.azimuth, fan_distance(aim)}; }

// The place when its azimuth is within `fan` degrees of the axis, else none: a point outside
// the fan costs no distance.
inline std::optional<FanPlace> fan_place_within(const Leg& leg, const geometry::Vec3& u, double fan) {
    const std::optional<FanAim> aim = fan_aim_within(leg, u, fan);
    if (!aim) return std::nullopt;
    return fan_place(*aim);
}

// Numbers around atan(t), lo <= atan(t) <= hi for 0 <= t, from a few products instead of the
// library: the series t - t^3/3 + ... cut after +t^17/17 is never below it and cut after
// -t^19/19 never above it (atan(t) less each has the derivative -t^18 / (1 + t^2), resp.
// t^20 / (1 + t^2), and is 0 at 0); apart by t^19 / 19, 3 10^-6 at t = 0.6. Before the margins below, each is
// within a few parts in 10^16 of the exact polynomial.
struct ArcTangentSpan {
    double lo = 0;
    double hi = 0;
};

inline ArcTangentSpan arc_tangent_span(double t) {
    const double q = t * t;
    double p = 1.0 / 17.0;
    p = p * q - 1.0 / 15.0;
    p = p * q + 1.0 / 13.0;
    p = p * q - 1.0 / 11.0;
    p = p * q + 1.0 / 9.0;
    p = p * q - 1.0 / 7.0;
    p = p * q + 1.0 / 5.0;
    p = p * q - 1.0 / 3.0;
    const double q2 = q * q;
    const double q4 = q2 * q2;
    const double hi = p * q + 1.0;
    const double lo = hi - ((q4 * q4) * q) * (1.0 / 19.0);
    return {lo * t, hi * t};
}

// The margins of the bounds: one part in 10^9 covers, many times over, the rounding of the
// parts (a unit vector to about 10^-13), of the bounds' own arithmetic, and the library's arc
// tangent, which is within an ulp or two of the true one; the absolute part covers values
// near zero.
inline constexpr double kBoundSlack = 1e-9;
inline constexpr double kBoundFloor = 1e-12;

// Numbers around the distance from the fan origin (NM), lo <= distance <= hi, without its arc
// tangent; none beyond a quarter turn from the origin (or for parts that are not numbers),
// where they would be loose. With t = across / (1 + along), the tangent of half the arc, the
// arc is 2 atan(t) (the parts' length is 1 to 10^-13); each bound is off the distance by at
// most 2 t^19 / 19 radians, 0.04 NM at 3 800 NM.
struct DistanceSpan {
    double lo = 0;
    double hi = 0;
};

inline std::optional<DistanceSpan> fan_distance_span(double across, double along) {
    if (!(along > 0.0 && across >= 0.0 && across <= 1.0)) return std::nullopt;
    const double t = across / (1.0 + along);
    const ArcTangentSpan s = arc_tangent_span(t);
    return DistanceSpan{2.0 * s.lo * geometry::kEarthRadiusNm * (1.0 - kBoundSlack) - kBoundFloor,
                        2.0 * s.hi * geometry::kEarthRadiusNm * (1.0 + kBoundSlack) + kBoundFloor};
}

// A number at least the distance from the fan origin: the span's upper end.
inline std::optional<double> fan_distance_above(double across, double along) {
    const std::optional<DistanceSpan> span = fan_distance_span(across, along);
    if (!span) return std::nullopt;
    return span->hi;
}

// Degrees around a step's azimuth off the axis, lo <= azimuth <= hi, without its arc tangent;
// none on the axis behind the origin or beyond about 152 degrees off it, where they would be
// loose. With h = across: atan2(x, y) = 2 atan(x / (h + y)) for y > 0, used within about 62
// degrees of the axis; farther off it, atan2(x, y) = sign(x) (90 degrees - 2 atan(y / (h + |x|)))
// for x != 0. Each denominator adds two positives and loses nothing to cancellation.
struct AzimuthSpan {
    double lo = 0;
    double hi = 0;
};

inline std::optional<AzimuthSpan> fan_azimuth_span(const FanParts& p) {
    if (p.y > 0.0) {
        const double t = p.x / (p.across + p.y);
        const double a = std::fabs(t);
        if (a <= 0.6) {
            const ArcTangentSpan s = arc_tangent_span(a);
            const double hi = 2.0 * s.hi * geometry::kRadToDeg * (1.0 + kBoundSlack) + kBoundFloor;
            const double lo = 2.0 * s.lo * geometry::kRadToDeg * (1.0 - kBoundSlack) - kBoundFloor;
            if (t >= 0.0) return AzimuthSpan{lo, hi};
            return AzimuthSpan{-hi, -lo};
        }
    }
    if (!(p.x != 0.0)) return std::nullopt;
    const double t = p.y / (p.across + std::fabs(p.x));
    const double a = std::fabs(t);
    if (!(a <= 0.6)) return std::nullopt;
    const ArcTangentSpan s = arc_tangent_span(a);
    // 2 atan(t) in degrees, then its distance from a quarter turn, each widened by the margins.
    const double half_hi = 2.0 * s.hi * geometry::kRadToDeg * (1.0 + kBoundSlack) + kBoundFloor;
    const double half_lo = 2.0 * s.lo * geometry::kRadToDeg * (1.0 - kBoundSlack) - kBoundFloor;
    const double twice_lo = t >= 0.0 ? half_lo : -half_hi;
    const double twice_hi = t >= 0.0 ? half_hi : -half_lo;
    const double hi = (90.0 - twice_lo) * (1.0 + kBoundSlack) + kBoundFloor;
    const double lo = (90.0 - twice_hi) * (1.0 - kBoundSlack) - kBoundFloor;
    if (p.x > 0.0) return AzimuthSpan{lo, hi};
    return AzimuthSpan{-hi, -lo};
}

// A place's progress less the speed lost to the penalty still to run and the cost of the orders
// given, from its distance's part `base`; rising with `base`, to the bit (each operation rounds
// monotonically), so a base above the true one gives a progress at least the true one.
inline double progress_less_costs(double base, double last_speed, const FrontPoint& end, double order_cost,
                                  std::uint32_t orders) {
    return base - last_speed * (1.0 - end.penalty_ratio) * end.penalty_left / 3600.0 - order_cost * double(orders);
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
    return progress_less_costs(base, last_speed, end, order_cost, orders);
}

// A number at least `leg_progress` of the place, from a distance at least the place's: none on
// a leg measured toward its mark (its progress falls as the distance grows). The fold only ever
// lowers the base below the distance (2 along - d < d when d > along), so the distance bounds
// it too.
inline std::optional<double> leg_progress_above(const Leg& leg, double distance_above, double last_speed,
                                                const FrontPoint& end, double order_cost, std::uint32_t orders) {
    if (leg.toward_mark) return std::nullopt;
    return progress_less_costs(distance_above, last_speed, end, order_cost, orders);
}

// A number at least the base `leg_progress` takes on a folded leg, from spans of the place's
// distance and azimuth; the distance's upper end where the fold cannot be bounded (an azimuth
// that may reach a quarter turn, where the fold's length may not be positive). Within 89
// degrees of the axis the fold's length is positive, and the base is the lesser of d and
// 2 along - d (d > along exactly when 2 along - d < d), at most 2 along_hi - d_lo with along_hi
// at least the length the progress computes. That length is the fold distance times the
// cosine of the azimuth in radians, which falls as the azimuth leaves the axis, and
// cos x <= 1 - x^2/2 + x^4/24 - x^6/720 + x^8/40320 for every x (integrate cos x <= 1 eight
// times over); the margins cover the roundings, of the library's cosine too. Each operation
// of the base rounds monotonically.
inline double folded_base_above(const Leg& leg, const DistanceSpan& distance, const AzimuthSpan& azimuth) {
    const double farthest = std::max(std::fabs(azimuth.lo), std::fabs(azimuth.hi));
    if (!(farthest < 89.0)) return distance.hi;
    const double nearest = azimuth.lo > 0.0 ? azimuth.lo : (azimuth.hi < 0.0 ? -azimuth.hi : 0.0);
    const double r = nearest * geometry::kDegToRad;
    const double q = r * r;
    double c = q / 40320.0 - 1.0 / 720.0;
    c = c * q + 1.0 / 24.0;
    c = c * q - 0.5;
    c = c * q + 1.0;
    const double cos_above = c * (1.0 + kBoundSlack) + kBoundFloor;
    const double along = leg.fold_distance * cos_above * (1.0 + kBoundSlack) + kBoundFloor;
    return std::min(distance.hi, 2.0 * along - distance.lo);
}

// `leg_progress_above` from spans of the distance and the azimuth, the fold bounded too.
inline std::optional<double> leg_progress_above(const Leg& leg, const DistanceSpan& distance,
                                                const std::optional<AzimuthSpan>& azimuth, double last_speed,
                                                const FrontPoint& end, double order_cost, std::uint32_t orders) {
    if (leg.toward_mark) return std::nullopt;
    const double base = leg.fold_distance > 0.0 && azimuth ? folded_base_above(leg, distance, *azimuth) : distance.hi;
    return progress_less_costs(base, last_speed, end, order_cost, orders);
}

}  // namespace mrv::search
