/*
 * Builds legs in two steps: leg_at takes over the mark's data, then set_leg_frame places the fan.
 * leg_from puts the fan's origin at the given position and aims it at the mark, while leg_toward
 * puts the origin on the mark and aims back, flagging the leg so that progress is read the other
 * way.
 */
#include "search/leg.hpp"

#include <cmath>
#include <utility>

#include "geometry/bearings.hpp"
#include "geometry/geodesy.hpp"

namespace mrv::search {

void set_leg_frame(Leg& leg, double origin_lat, double origin_lon, double axis_bearing) {
    const double phi = origin_lat * geometry::kDegToRad;
    const double lam = origin_lon * geometry::kDegToRad;
    const double u = axis_bearing * geometry::kDegToRad;
    // East and north unit tangents at the origin; the axis turns from north toward east by u. At
    // 90 degrees the axis is e and right is -n, which is south.
    const geometry::Vec3 e = {-std::sin(lam), std::cos(lam), 0.0};
    const geometry::Vec3 n = {-std::sin(phi) * std::cos(lam), -std::sin(phi) * std::sin(lam), std::cos(phi)};
    const double cu = std::cos(u);
    const double su = std::sin(u);
    leg.origin = geometry::unit_vector(origin_lat, origin_lon);
    leg.right = {e[0] * cu - n[0] * su, e[1] * cu - n[1] * su, e[2] * cu - n[2] * su};
    leg.axis = {n[0] * cu + e[0] * su, n[1] * cu + e[1] * su, n[2] * cu + e[2] * su};
    leg.axis_bearing = axis_bearing;
}

namespace {

Leg leg_at(LegMark mark) {
    Leg leg;
    leg.obstacles = std::move(mark.obstacles);
    leg.gate = std::move(mark.gate);
    leg.lat = mark.lat;
    leg.lon = mark.lon;
    leg.radius = mark.radius;
    leg.remaining = mark.remaining;
    leg.index = mark.index;
    return leg;
}

}  // namespace

Leg leg_from(LegMark mark, double origin_lat, double origin_lon, bool fold) {
    Leg leg = leg_at(std::move(mark));
    set_leg_frame(leg, origin_lat, origin_lon, geometry::initial_bearing(origin_lat, origin_lon, leg.lat, leg.lon));
    leg.fold_distance = fold ? geometry::distance_nm(origin_lat, origin_lon, leg.lat, leg.lon) : 0.0;
    return leg;
}

Leg leg_toward(LegMark mark, double from_lat, double from_lon) {
    Leg leg = leg_at(std::move(mark));
    set_leg_frame(leg, leg.lat, leg.lon, geometry::initial_bearing(leg.lat, leg.lon, from_lat, from_lon));
    leg.toward_mark = true;
    return leg;
}

}  // namespace mrv::search
