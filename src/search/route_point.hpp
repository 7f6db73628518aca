#pragma once
// One point of a route, a programme replay or a sail run.
#include <cstdint>

#include "search/search_node.hpp"

namespace mrv::search {

struct RoutePoint {
    double time = 0;  // seconds since 1970
    double lat = 0;
    double lon = 0;
    double heading = 0;  // of the order sailed from the point, 0..360
    double twa = 0;  // of that order, -180..180
    double speed = 0;  // kn, sailed from the point
    double twd = 0;  // the wind met on the step from the point
    double tws = 0;
    double penalty_added = 0;  // seconds added by the maneuvers made here
    double penalty_left = 0;  // seconds still to run on arrival
    double stamina = 0;  // on arrival, 0..100
    std::uint8_t maneuvers = 0;  // maneuver bits of the maneuvers made here
    std::uint8_t sail = 0;  // carried from the point
    OrderKind order_kind = OrderKind::twa;  // heading or twa
    std::uint8_t tack = 0;
};

}  // namespace mrv::search
