/*
 * Turns route points into a short list of timed orders in two stages. First, runs of points with
 * unchanged steering become one raw order each; then neighbouring raw orders are merged greedily
 * while their spread stays within a tolerance. fit_program repeats this with wider tolerances
 * until the count fits, and otherwise cuts the list short.
 */
#include "plans/program_fit.hpp"

#include <algorithm>
#include <cmath>

#include "geometry/wrap.hpp"
#include "plans/program_order.hpp"
#include "search/search_node.hpp"

namespace mrv::plans {
namespace {

// The next whole minute, a time within 1e-9 minute after one staying on it.
double up_to_minute(double t) { return 60.0 * std::ceil(t / 60.0 - 1e-9); }

FittedOrder order_at(const search::RoutePoint& p, double time) {
    return {.time = time,
            .twa = p.twa,
            .heading = p.heading,
            .maneuver = p.maneuvers,
            .sail = p.sail,
            .kind = p.order_kind == search::OrderKind::heading ? search::OrderKind::heading : search::OrderKind::twa};
}

// One order per run of points steering exactly alike.
std::vector<FittedOrder> raw_orders(std::span<const search::RoutePoint> points, bool autosail, double end) {
    std::vector<FittedOrder> out;
    // Needs at least one point, or the subtraction wraps; program_at_tolerance returns early for
    // fewer than two.
    const std::size_t last = points.size() - 1;  // never starts an order
    std::size_t i = 0;
    while (i < last) {
        const search::RoutePoint& first = points[i];
        // The first order keeps its exact time. Later ones move up to a minute: 61 s becomes 120
        // s, and 120 s stays.
        out.push_back(order_at(first, out.empty() ? first.time : up_to_minute(first.time)));
        std::size_t j = i + 1;
        while (j < points.size() && points[j].time < end && !order_changed(first, points[j], autosail)) ++j;
        // Points are compared with the run's first, not with their neighbour. The negated test
        // also stops at a time that is not a number.
        if (j >= last || !(points[j].time < end)) break;
        i = j;
    }
    return out;
}

int sign(double x) { return (x > 0) - (x < 0); }

// Zero counts as a sign of its own, so a `twa` of 0 joins only another 0. Headings have no such
// test.
bool joins(const FittedOrder& first, const FittedOrder& o, bool autosail) {
    if (o.kind != first.kind) return false;
    if (!autosail && o.sail != first.sail) return false;
    return first.kind == search::OrderKind::heading || sign(o.twa) == sign(first.twa);
}

double steered(const FittedOrder& o) { return o.kind == search::OrderKind::heading ? o.heading : o.twa; }

// A heading brought into [0, 360), 360 itself becoming 0.
double to_heading(double a) {
    double r = std::fmod(a, 360.0);
    if (r < 0) r += 360.0;
    // Adding 360 to a tiny negative remainder can round to 360 itself.
    return r >= 360.0 ? 0.0 : r;
}

}  // namespace

std::vector<FittedOrder> program_at_tolerance(std::span<const search::RoutePoint> points, double tolerance,
                                              bool autosail, double end) {
    if (points.size() < 2) return {};
    const std::vector<FittedOrder> raw = raw_orders(points, autosail, end);
    // A spread of twice the tolerance leaves each member within the tolerance of the middle; the
    // small extra absorbs rounding.
    const double limit = 2.0 * tolerance + 1e-9;

    std::vector<FittedOrder> out;
    std::size_t i = 0;
    while (i < raw.size()) {
        const FittedOrder& first = raw[i];
        const double base = steered(first);
        double hi = 0;
        double lo = 0;
        std::size_t j = i + 1;
        for (; j < raw.size() && joins(first, raw[j], autosail); ++j) {
            // Headings are compared the short way round. From 350, a heading of 10 differs by +20,
            // which tolerance 10 just admits; the middle, 360, becomes 0.
            const double d = first.kind == search::OrderKind::heading ? geometry::wrap180(steered(raw[j]) - base)
                                                                      : steered(raw[j]) - base;
            const double new_hi = std::max(hi, d);
            const double new_lo = std::min(lo, d);
            // Written so that a difference that is not a number ends the group too.
            if (!(new_hi - new_lo <= limit)) break;
            hi = new_hi;
            lo = new_lo;
        }
        // Time, sail and maneuver bits stay those of the group's first order.
        FittedOrder merged = first;
        const double middle = base + (hi + lo) / 2.0;
        // Wrapped again after rounding, since 359.6 rounds to 360.
        if (first.kind == search::OrderKind::heading) merged.heading = to_heading(std::round(to_heading(middle)));
        else merged.twa = std::round(geometry::wrap180(middle));
        out.push_back(merged);
        i = j;
    }
    return out;
}

FittedProgram fit_program(std::span<const search::RoutePoint> points, double start_time, bool autosail, double hours,
                          std::uint64_t max_orders) {
    FittedProgram p{
        .orders = {}, .tolerance = 0, .end = start_time + hours * 3600.0, .max_orders = max_orders, .fits = true};
    // The first order, at the start, comes on top of the ones asked for.
    const auto fits = [&](std::size_t count) { return count == 0 || count - 1 <= max_orders; };
    // The tolerances ascend, so the first that fits is the narrowest.
    for (double tolerance : kFitTolerances) {
        p.orders = program_at_tolerance(points, tolerance, autosail, p.end);
        p.tolerance = tolerance;
        if (fits(p.orders.size())) return p;
    }
    // More than max_orders + 1 orders, so the cut leaves one out.
    const std::size_t kept = static_cast<std::size_t>(max_orders) + 1;
    // Read before the resize drops that order. With `max_orders` 5, six orders stay and the
    // seventh's time becomes the end.
    p.end = p.orders[kept].time;
    p.orders.resize(kept);
    p.fits = false;
    return p;
}

}  // namespace mrv::plans
