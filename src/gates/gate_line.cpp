/*
 * Tests steps of a track against a gate line, and measures, interpolates and cuts such lines. Both
 * geometries rest on a signed side value, positive to the left of the line: a 2D cross product on
 * the Mercator plane for rhumb lines, a dot product with the plane's normal for great circles. A
 * sign change between the ends of a step finds the crossing of the endless line, and a second test
 * confines it to the stretch between the gate's ends. The lines must come from `between`, which
 * fills the vectors these tests read.
 */
#include "gates/gate_line.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/wrap.hpp"

namespace mrv::gates {
namespace {

// 0.005 NM: a boat this close short of a line may not sail away through it.
constexpr double kShortOfLineNm = 0.005;

// A position on the Mercator plane, in degrees.
struct Plane {
    // Longitude, which may run past 180 so that a line or step over the antimeridian stays in one
    // piece.
    double x = 0.0;
    double y = 0.0;
};

Plane operator-(Plane a, Plane b) { return {a.x - b.x, a.y - b.y}; }
// Positive when v points to the left of u: (1, 0) and (0, 1) give 1.
double cross2(Plane u, Plane v) { return u.x * v.y - u.y * v.x; }

// The point lies on the straight chord, inside the sphere, and is not scaled back to unit length;
// its users need only the signs of products with it.
geometry::Vec3 chord_point(const geometry::Vec3& a, const geometry::Vec3& b, double f) {
    return {a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1]), a[2] + f * (b[2] - a[2])};
}

// The line's ends on the Mercator plane, their longitudes taken near `lon`.
struct PlaneLine {
    Plane f;
    Plane t;
};

PlaneLine plane_line(const GateLine& line, double lon) {
    // `from` is placed within 180 degrees of `lon`, then `to` within 180 of `from`, so the line
    // keeps its shorter way round. For a line from 179 to -179 seen from -178, the ends become
    // -181 and -179.
    const double fx = lon + geometry::wrap180(line.from.lon - lon);
    const double tx = fx + geometry::wrap180(line.to.lon - fx);
    return {{fx, geometry::mercator_y(line.from.lat)}, {tx, geometry::mercator_y(line.to.lat)}};
}

// A step on the Mercator plane, B's longitude taken near A's, with the line near A.
struct PlaneStep {
    Plane a;
    Plane b;
    PlaneLine line;
};

PlaneStep plane_step(const GateLine& line, double lat_a, double lon_a, double lat_b, double lon_b) {
    return {{lon_a, geometry::mercator_y(lat_a)},
            {lon_a + geometry::wrap180(lon_b - lon_a), geometry::mercator_y(lat_b)},
            plane_line(line, lon_a)};
}

// The line's ends lie on both sides of the step's own line, or on it.
bool ends_straddle_step(const PlaneStep& s) {
    const double e_f = cross2(s.b - s.a, s.line.f - s.a);
    const double e_t = cross2(s.b - s.a, s.line.t - s.a);
    return (e_f <= 0.0 && e_t >= 0.0) || (e_f >= 0.0 && e_t <= 0.0);
}

// Port lines are crossed from right (negative) to left, starboard the other way.
bool crosses_in_direction(Side side, double s_a, double s_b) {
    // Ending on the line counts and starting on it does not, so a track with a vertex exactly on
    // the line crosses once, not twice. It also means s_a and s_b differ after a match, and the
    // fraction's divisor is not zero.
    const bool port = s_a < 0.0 && s_b >= 0.0;
    const bool starboard = s_a > 0.0 && s_b <= 0.0;
    switch (side) {
        case Side::port: return port;
        case Side::starboard: return starboard;
        case Side::any: break;
    }
    return port || starboard;
}

}  // namespace

GateLine GateLine::between(boat::LatLon from, boat::LatLon to, Side side, bool rhumb) {
    GateLine line;
    line.from = from;
    line.to = to;
    line.from_unit = geometry::unit_vector(from.lat, from.lon);
    line.to_unit = geometry::unit_vector(to.lat, to.lon);
    // The order of the factors fixes which side is positive. Coinciding ends give a zero normal,
    // so on a great-circle line every side value is 0 and no step crosses it.
    line.normal = geometry::cross(line.from_unit, line.to_unit);
    line.normal_length = std::sqrt(geometry::dot(line.normal, line.normal));
    line.side = side;
    line.rhumb = rhumb;
    return line;
}

GateLine gate_line(const boat::Gate& gate) { return GateLine::between(gate.from, gate.to, gate.side, gate.rhumb); }

GateCrossing GateLine::crossing(double lat_a, double lon_a, double lat_b, double lon_b) const {
    if (rhumb) {
        const PlaneStep s = plane_step(*this, lat_a, lon_a, lat_b, lon_b);
        const Plane ft = s.line.t - s.line.f;
        const double s_a = cross2(ft, s.a - s.line.f);
        const double s_b = cross2(ft, s.b - s.line.f);
        if (!crosses_in_direction(side, s_a, s_b)) return {};
        if (!ends_straddle_step(s)) return {};
        // The side value changes linearly along the step: -2 at A and 6 at B put the crossing at
        // -2 / -8 = 0.25.
        return {true, s_a / (s_a - s_b)};
    }
    const geometry::Vec3 a = geometry::unit_vector(lat_a, lon_a);
    const geometry::Vec3 b = geometry::unit_vector(lat_b, lon_b);
    const double s_a = geometry::dot(normal, a);
    const double s_b = geometry::dot(normal, b);
    if (!crosses_in_direction(side, s_a, s_b)) return {};
    // Linear along the chord from A to B, so this is a fraction of the chord rather than of the
    // arc.
    const double fraction = s_a / (s_a - s_b);
    const geometry::Vec3 p = chord_point(a, b, fraction);
    // p is in the line's plane; it lies between the ends when turning from `from` to p and from p
    // to `to` both go the normal's way. This also rejects the far side of the great circle.
    if (geometry::dot(geometry::cross(from_unit, p), normal) >= 0.0 &&
        geometry::dot(geometry::cross(p, to_unit), normal) >= 0.0)
        return {true, fraction};
    return {};
}

bool GateLine::crossed(double lat_a, double lon_a, double lat_b, double lon_b) const {
    if (side == Side::any) return false;
    // Turns the side values so that positive is the side the line leads to, for port and starboard
    // alike.
    const double s = side == Side::port ? 1.0 : -1.0;
    if (rhumb) {
        const PlaneStep st = plane_step(*this, lat_a, lon_a, lat_b, lon_b);
        const Plane ft = st.line.t - st.line.f;
        const double t_a = s * cross2(ft, st.a - st.line.f);
        const double t_b = s * cross2(ft, st.b - st.line.f);
        // 0.005 NM as Mercator degrees at A's latitude.
        const double cos_a = std::max(std::cos(lat_a * geometry::kDegToRad), 1e-6);
        // The cross product is the line's length times the distance from it, so the tolerance is
        // scaled by that length. At 60 degrees, 0.005 NM is 0.005 / (60 * 0.5), about 0.00017
        // Mercator degrees.
        const double tolerance = std::hypot(ft.x, ft.y) * kShortOfLineNm / (60.0 * cos_a);
        return t_a > -tolerance && t_b < 0.0 && ends_straddle_step(st);
    }
    const geometry::Vec3 a = geometry::unit_vector(lat_a, lon_a);
    const geometry::Vec3 b = geometry::unit_vector(lat_b, lon_b);
    const double t_a = s * geometry::dot(normal, a);
    const double t_b = s * geometry::dot(normal, b);
    // The dot product is normal_length times the sine of the angle off the plane, which for so
    // short a distance equals NM over the earth's radius.
    if (!(t_a > -normal_length * kShortOfLineNm / geometry::kEarthRadiusNm && t_b < 0.0)) return false;
    // When A is on the line or just short of it there is no crossing within the step to
    // interpolate, so A itself is tested against the ends.
    const double fraction = t_a > 0.0 ? t_a / (t_a - t_b) : 0.0;
    const geometry::Vec3 p = chord_point(a, b, fraction);
    return geometry::dot(geometry::cross(from_unit, p), normal) >= 0.0 &&
           geometry::dot(geometry::cross(p, to_unit), normal) >= 0.0;
}

bool GateLine::ahead(double lat, double lon) const {
    if (side == Side::any) return true;
    double v = 0.0;
    if (rhumb) {
        const PlaneLine l = plane_line(*this, lon);
        v = cross2(l.t - l.f, Plane{lon, geometry::mercator_y(lat)} - l.f);
    } else {
        v = geometry::dot(normal, geometry::unit_vector(lat, lon));
    }
    // Port lines are approached from the right, where v is negative; 0 is on the line and still
    // counts as ahead.
    return side == Side::port ? v <= 0.0 : v >= 0.0;
}

double GateLine::distance_nm(double lat, double lon) const {
    if (normal_length > 0.0) {
        const geometry::Vec3 p = geometry::unit_vector(lat, lon);
        const geometry::Vec3 n_hat = {normal[0] / normal_length, normal[1] / normal_length, normal[2] / normal_length};
        const double c = geometry::dot(n_hat, p);
        // Removing the part along the normal leaves the foot of the perpendicular, unscaled, as
        // only its direction matters below.
        const geometry::Vec3 q = {p[0] - c * n_hat[0], p[1] - c * n_hat[1], p[2] - c * n_hat[2]};
        if (geometry::dot(geometry::cross(from_unit, q), normal) >= 0.0 &&
            geometry::dot(geometry::cross(q, to_unit), normal) >= 0.0) {
            // c is the sine of the angle to the plane; the cap keeps rounding from pushing it out
            // of asin's domain.
            return std::asin(std::min(std::fabs(c), 1.0)) * geometry::kEarthRadiusNm;
        }
    }
    // A line without a normal is its one end.
    const double d_from = geometry::distance_nm(lat, lon, from.lat, from.lon);
    const double d_to = geometry::distance_nm(lat, lon, to.lat, to.lon);
    return d_to < d_from ? d_to : d_from;
}

boat::LatLon GateLine::point_at(double f) const {
    if (rhumb) {
        const double y_f = geometry::mercator_y(from.lat);
        const double y_t = geometry::mercator_y(to.lat);
        // Going from 179 to -179, the halfway point has longitude 180 and the end 181.
        return {geometry::mercator_lat(y_f + f * (y_t - y_f)), from.lon + f * geometry::wrap180(to.lon - from.lon)};
    }
    const double omega = std::acos(std::clamp(geometry::dot(from_unit, to_unit), -1.0, 1.0));
    double w0 = 1.0 - f;
    double w1 = f;
    // For nearly coinciding ends the sine is close to 0, so the plain linear weights stay in use
    // instead of dividing by it.
    if (omega >= 1e-12) {
        const double s = std::sin(omega);
        w0 = std::sin((1.0 - f) * omega) / s;
        w1 = std::sin(f * omega) / s;
    }
    const geometry::Vec3 p = {w0 * from_unit[0] + w1 * to_unit[0], w0 * from_unit[1] + w1 * to_unit[1],
                              w0 * from_unit[2] + w1 * to_unit[2]};
    constexpr double deg = geometry::kRadToDeg;
    return {std::atan2(p[2], std::hypot(p[0], p[1])) * deg, std::atan2(p[1], p[0]) * deg};
}

void GateLine::piece(std::size_t i, std::size_t j, std::size_t n, std::vector<GateLine>& out) const {
    if (i >= j) return;
    const double nd = static_cast<double>(n);
    // Pieces that share an index get the same fraction, hence the same end point, and leave no gap
    // between them.
    out.push_back(between(point_at(static_cast<double>(i) / nd), point_at(static_cast<double>(j) / nd), side, rhumb));
}

}  // namespace mrv::gates
