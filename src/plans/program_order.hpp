#pragma once
// The programme of orders a route's points amount to, and what counts as an order.
#include <cstdint>
#include <span>
#include <vector>

#include "search/route_point.hpp"
#include "search/search_node.hpp"

namespace mrv::plans {

struct ProgramOrder {
    search::OrderKind kind = search::OrderKind::heading;
    double value = 0;  // degrees: the heading of a heading order, the twa of a twa order
    double time = 0;  // seconds since 1970, when the order is given
    std::uint8_t sail = 0;  // 1..7, or search::kSailModeAuto for the automatic choice

    friend bool operator==(const ProgramOrder&, const ProgramOrder&) = default;
};

// Whether `point` gives an order after `previous`: another kind, another value of that kind
// (compared exactly, NaN always differing), or, without autosail, another sail.
bool order_changed(const search::RoutePoint& previous, const search::RoutePoint& point, bool autosail);

// One order per point but the last; none for fewer than two points.
std::vector<ProgramOrder> program_orders(std::span<const search::RoutePoint> points, bool autosail);

// Appends one order per point of `points` (the caller leaves out the route's last point).
void program_orders_into(std::span<const search::RoutePoint> points, bool autosail, std::vector<ProgramOrder>& out);

}  // namespace mrv::plans
