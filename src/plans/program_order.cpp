/*
 * Turns route points into orders for the boat and decides whether a point's order differs from the
 * one before it. The kind of a point decides which field is read: a heading order takes the
 * heading, and anything else is treated as a twa order.
 */
#include "plans/program_order.hpp"

namespace mrv::plans {
namespace {

bool steers_by_heading(const search::RoutePoint& p) { return p.order_kind == search::OrderKind::heading; }

ProgramOrder to_order(const search::RoutePoint& p, bool autosail) {
    const bool heading = steers_by_heading(p);
    return {
        .kind = heading ? search::OrderKind::heading : search::OrderKind::twa,
        .value = heading ? p.heading : p.twa,
        .time = p.time,
        .sail = autosail ? search::kSailModeAuto : p.sail,
    };
}

}  // namespace

bool order_changed(const search::RoutePoint& previous, const search::RoutePoint& point, bool autosail) {
    if (previous.order_kind != point.order_kind) return true;
    const bool same_value = steers_by_heading(point) ? previous.heading == point.heading : previous.twa == point.twa;
    if (!same_value) return true;
    // Under autosail to_order gives each order the same automatic sail, so a different sail on the
    // point is no new order.
    return !autosail && previous.sail != point.sail;
}

std::vector<ProgramOrder> program_orders(std::span<const search::RoutePoint> points, bool autosail) {
    std::vector<ProgramOrder> out;
    // Tested before the subtraction below, since size() - 1 is unsigned and would wrap for an
    // empty span.
    if (points.size() < 2) return out;
    out.reserve(points.size() - 1);
    program_orders_into(points.first(points.size() - 1), autosail, out);
    return out;
}

void program_orders_into(std::span<const search::RoutePoint> points, bool autosail, std::vector<ProgramOrder>& out) {
    for (const search::RoutePoint& p : points) out.push_back(to_order(p, autosail));
}

}  // namespace mrv::plans
