#pragma once
// Where a step's end lies in a leg's fan (its azimuth off the axis and its distance from the
// origin) and what progress that is worth.
#include <optional>

#include "route/geodesy.hpp"
#include "route/leg.hpp"
#include "route/search_node.hpp"

namespace mrv::route {

// The end position's unit vector from the start's sines and cosines of latitude and longitude
// and the step's changes (radians), by the sum formulas; the changes' sines and cosines by
// their Taylor polynomials up to 0.2 rad.
Vec3 step_end_unit(double sin_lat, double cos_lat, double sin_lon, double cos_lon, double dlat, double dlon);

struct FanPlace {
    double azimuth = 0;  // degrees off the leg's axis, positive to the right
    double distance = 0;  // NM from the fan origin
};

// The place when its azimuth is within `fan` degrees of the axis, else none: a point outside
// the fan costs no distance.
std::optional<FanPlace> fan_place_within(const Leg& leg, const Vec3& unit, double fan);

// The progress of a state at that place: minus the distance on a leg measured toward its mark;
// folded back beyond the finish on a leg with a fold distance; then less the speed lost to the
// penalty still to run and the cost of the orders given.
double leg_progress(const Leg& leg, const FanPlace& place, double last_speed, const FrontPoint& end,
                    double order_cost, std::uint32_t orders);

}  // namespace mrv::route
