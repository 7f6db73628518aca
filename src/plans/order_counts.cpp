/*
 * Both counts walk a route's points and ask order_changed about each neighbouring pair, leaving
 * out the last point; one limits the points by an instant, the other by night windows.
 */
#include "plans/order_counts.hpp"

#include "plans/program_order.hpp"

namespace mrv::plans {
namespace {

constexpr double kEdge = 1e-6;  // seconds: a point this close to a window's ends is outside it

bool inside(std::span<const search::NightWindow> windows, double time) {
    for (const search::NightWindow& w : windows) {
        // Both ends are open, so a window of two microseconds or less holds no point.
        if (w.start + kEdge < time && time < w.end - kEdge) return true;
    }
    return false;
}

}  // namespace

OrdersBefore count_orders_before(std::span<const search::RoutePoint> points, bool autosail, double before) {
    if (points.size() < 2) return {};
    // The first point has no predecessor to compare with, so its order is counted here.
    OrdersBefore count{.orders = points[0].time < before ? 1u : 0u, .steps = points.size() - 1};
    for (std::size_t j = 1; j + 1 < points.size(); ++j) {
        if (points[j].time < before && order_changed(points[j - 1], points[j], autosail)) ++count.orders;
    }
    return count;
}

OrdersInside count_orders_inside(std::span<const search::NightWindow> windows,
                                 std::span<const search::RoutePoint> points, bool autosail) {
    OrdersInside count;
    if (points.size() < 2) return count;
    for (std::size_t j = 0; j + 1 < points.size(); ++j) {
        if (!inside(windows, points[j].time)) continue;
        // The predecessor may lie outside the window; only the point where the change happens must
        // be inside.
        if (j >= 1 && order_changed(points[j - 1], points[j], autosail)) ++count.orders;
        if (points[j].maneuvers & search::kManeuverBitSailChange) ++count.sail_changes;
    }
    return count;
}

}  // namespace mrv::plans
