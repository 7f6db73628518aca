#pragma once
// How many orders a route gives: in all up to an instant, and inside the night windows.
#include <cstdint>
#include <span>

#include "search/route_point.hpp"
#include "search/search_start.hpp"

namespace mrv::plans {

struct OrdersBefore {
    std::uint64_t orders = 0;  // given before the instant
    std::uint64_t steps = 0;  // the route's points less one
};

struct OrdersInside {
    std::uint64_t orders = 0;  // changes of order at points inside a window
    std::uint64_t sail_changes = 0;  // sail changes made at points inside a window
};

// The first point's order when `before` is later than it, and each later point's but the
// last's that is earlier than `before` and changes the order. (0, 0) for fewer than 2 points.
OrdersBefore count_orders_before(std::span<const search::RoutePoint> points, bool autosail, double before);

// Orders and sail changes at the points but the last that lie inside a window by more than a
// microsecond; the first point's order is not counted, its sail change is. (0, 0) for fewer
// than 2 points.
OrdersInside count_orders_inside(std::span<const search::NightWindow> windows,
                                 std::span<const search::RoutePoint> points, bool autosail);

}  // namespace mrv::plans
