/*
 * Turns the parent links between isochrones into a route, and into the live view of a search still
 * running. best_node picks an end node, path_of walks back from it, and route_points makes one
 * point per node on that path. insert_mark_crossings relies on that one-to-one match, so it must
 * get the points before anything else is added to them. night_orders_at_end then counts order
 * changes along the points, while LiveUpdates reuses best_node and path_of to publish progress
 * under a lock.
 */
#include "search/internal/isochrone_paths.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/fatal.hpp"
#include "gates/gate_line.hpp"
#include "gates/gate_lines.hpp"
#include "geometry/geodesy.hpp"
#include "search/route_lines.hpp"

namespace mrv::search {
namespace {

// Seconds by which a time must clear a night window's edge to count as inside; a time on the edge
// itself is outside.
constexpr double kMargin = 1e-6;

struct PointOrder {
    bool present = false;
    OrderKind kind = OrderKind::twa;  // a route point's: heading or twa
    double value = 0;
};

PointOrder order_of(const RoutePoint& p) {
    return {true, p.order_kind, p.order_kind == OrderKind::heading ? p.heading : p.twa};
}

// A start with neither heading nor twa gives an order that is not present, so the first point has
// nothing to differ from and is not counted as a change.
PointOrder order_of(const StartOrder& s) {
    if (s.kind == OrderKind::heading) return {true, OrderKind::heading, s.value};
    if (s.kind == OrderKind::twa) return {true, OrderKind::twa, s.value};
    return {};
}

// Rounding to the second comes first, because a time such as 7199.9999999 would otherwise leave a
// remainder of almost 3600 and miss its hour.
bool on_whole_hour(double time) { return std::fmod(std::round(time), 3600.0) == 0.0; }

}  // namespace

double node_to_go(const PathNode& node, std::span<const Leg> legs) {
    expect(node.leg < legs.size(), "stage loop: a node's leg is beyond the legs");
    const Leg& leg = legs[node.leg];
    const double d = leg.gate ? gates::gate_group_distance(*leg.gate, node.lat, node.lon)
                              : geometry::distance_nm(node.lat, node.lon, leg.lat, leg.lon);
    return d + leg.remaining;
}

BestNode best_node(std::span<const PathNode> nodes, std::span<const Leg> legs) {
    expect(!nodes.empty(), "stage loop: an empty isochrone");
    BestNode best{0, node_to_go(nodes[0], legs)};
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const double d = node_to_go(nodes[i], legs);
        // The strict comparison keeps the first node on ties. A NaN distance in the first node
        // would win against everything, since comparisons with NaN are false, so the first real
        // number replaces it.
        if (d < best.to_go || (std::isnan(best.to_go) && !std::isnan(d))) best = {i, d};
    }
    return best;
}

std::vector<std::uint32_t> path_of(std::span<const Isochrone> isochrones, std::size_t end_node) {
    expect(!isochrones.empty(), "stage loop: no isochrone");
    std::vector<std::uint32_t> path(isochrones.size());
    std::size_t at = end_node;
    // Runs from the last isochrone down to 0. A node's parent is an index into the isochrone
    // before its own, so each link is checked on the next pass; the one read from isochrone 0 is
    // not followed.
    for (std::size_t k = isochrones.size(); k-- > 0;) {
        expect(at < isochrones[k].nodes.size(), "stage loop: a parent index outside the previous isochrone");
        path[k] = static_cast<std::uint32_t>(at);
        at = isochrones[k].nodes[at].parent;
    }
    return path;
}

// A node stores the order that led to it, so the order fields are read one node ahead. For a path
// A, B, C, the first point has A's place, stamina and penalty left with B's order, and the last
// has both from C.
std::vector<RoutePoint> route_points(std::span<const Isochrone> isochrones, std::span<const std::uint32_t> path) {
    std::vector<RoutePoint> points;
    points.reserve(path.size() + 2);
    for (std::size_t j = 0; j < path.size(); ++j) {
        const PathNode& n = isochrones[j].nodes[path[j]];
        // The order sailed from a point is the next node's; the last point keeps its own.
        const PathNode& next = j + 1 < path.size() ? isochrones[j + 1].nodes[path[j + 1]] : n;
        RoutePoint p;
        p.time = isochrones[j].time;
        p.lat = n.lat;
        p.lon = n.lon;
        p.heading = next.order_heading;
        p.twa = next.order_twa;
        p.speed = next.speed;
        p.twd = next.twd;
        p.tws = next.tws;
        p.penalty_added = next.penalty_added;
        p.penalty_left = n.penalty_left;
        p.stamina = n.stamina;
        p.maneuvers = next.maneuvers;
        p.sail = next.sail;
        // A route point steers by heading or twa: the start's "none" reads as twa.
        p.order_kind = next.order_kind == OrderKind::heading ? OrderKind::heading : OrderKind::twa;
        p.tack = next.tack ? 1 : 0;
        points.push_back(p);
    }
    return points;
}

void insert_mark_crossings(std::vector<RoutePoint>& points, std::vector<MarkCrossing>& crossings,
                           std::span<const Isochrone> isochrones, std::span<const std::uint32_t> path,
                           std::span<const Leg> legs) {
    struct Inserted {
        std::size_t before = 0;  // the route point it goes before
        RoutePoint point;
    };
    std::vector<Inserted> inserted;
    for (std::size_t n = path.size(); n-- > 1;) {
        const PathNode& node = isochrones[n].nodes[path[n]];
        // A negative or NaN crossing means that no mark was reached on the way to this node.
        if (!(node.crossing >= 0.0f)) continue;
        expect(node.leg >= 1 && node.leg < legs.size(), "stage loop: a crossing on the first leg");
        // The node already sails the leg after the mark, so the mark it crossed belongs to the leg
        // before.
        const Leg& crossed = legs[node.leg - 1];
        const PathNode& prev = isochrones[n - 1].nodes[path[n - 1]];
        const double t0 = isochrones[n - 1].time;
        const double span = isochrones[n].time - t0;
        const double time = t0 + node.crossing;

        std::optional<double> f;
        if (crossed.gate && crossed.gate->lines) {
            for (const gates::GateLine& line : *crossed.gate->lines) {
                const gates::GateCrossing c = line.crossing(prev.lat, prev.lon, node.lat, node.lon);
                // Of several lines crossed, the one met first on the straight segment between the
                // two nodes sets the place.
                if (c.crossed && (!f || c.fraction < *f)) f = c.fraction;
            }
        }
        // For a point mark, or when the segment crosses no gate line, the place follows the time:
        // a crossing 150 s into a 600 s stage lies at 0.25 of the way.
        if (!f) f = span > 0.0 ? node.crossing / span : 0.0;

        const RoutePoint& before = points[n - 1];
        RoutePoint p = before;
        p.time = time;
        p.lat = prev.lat + *f * (node.lat - prev.lat);
        p.lon = prev.lon + *f * (node.lon - prev.lon);
        // The copy keeps the order being sailed, but its penalty and maneuvers were already made
        // at the point before and would count twice in a sum over the route.
        p.penalty_added = 0;
        p.maneuvers = 0;
        inserted.push_back({n, p});
    }
    if (inserted.empty()) return;
    std::reverse(inserted.begin(), inserted.end());  // route order

    std::vector<RoutePoint> out;
    out.reserve(points.size() + inserted.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k < inserted.size() && inserted[k].before == i) {
            // The size before the push is the crossing's index in the final list: with crossings
            // before points 1 and 3, the indices are 1 and 4.
            crossings.push_back({out.size(), inserted[k].point.time});
            out.push_back(inserted[k].point);
            ++k;
        }
        out.push_back(points[i]);
    }
    points = std::move(out);
}

std::uint8_t night_orders_at_end(const std::optional<NightRule>& night, std::span<const RoutePoint> points,
                                 double end_time, const StartOrder& start_order) {
    if (!night || points.empty()) return 0;
    const NightWindow* window = nullptr;
    for (const NightWindow& w : night->windows) {
        if (w.start + kMargin < end_time && end_time < w.end - kMargin) {
            window = &w;
            break;
        }
    }
    if (window == nullptr) return 0;
    const bool start_none = start_order.kind != OrderKind::heading && start_order.kind != OrderKind::twa;
    // A window already open at the first point carries over the orders counted before the start,
    // unless the start has no order.
    unsigned count = window->start + kMargin < points.front().time && !start_none ? start_order.night_orders : 0;

    PointOrder previous = order_of(start_order);
    // The last point is left out because its order merely repeats the one that led to it.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const RoutePoint& p = points[i];
        if (!(p.time <= end_time + kMargin)) break;
        const PointOrder current = order_of(p);
        const bool inside = window->start + kMargin < p.time && p.time < window->end - kMargin;
        if (inside && previous.present) {
            if (current.kind != previous.kind || current.value != previous.value || std::isnan(current.value)) {
                // Held at 255 so that the cast to eight bits cannot wrap a high count round to a
                // small one.
                count = std::min(count + 1, 255u);
            }
        }
        // Updated outside the window too, so an order given before nightfall and held into the
        // night is not counted as new.
        previous = current;
    }
    return static_cast<std::uint8_t>(count);
}

LiveUpdates::LiveUpdates(const SearchControl& control)
    : progress_(control.progress), interval_(control.progress_interval) {}

void LiveUpdates::begin(double start_time) {
    if (!progress_) return;
    auto live = progress_->lock();
    live->search += 1;
    live->isochrone_lines.clear();
    live->live_path = live->prefix_path;
    live->time = start_time;
    // NaN stands for a distance not yet known, until the first stage reports one.
    live->to_go = std::numeric_limits<double>::quiet_NaN();
}

void LiveUpdates::after_stage(std::span<const Isochrone> isochrones, std::span<const Leg> legs,
                              const SearchStart& start, double next) {
    if (!progress_ || isochrones.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    // Returning here leaves seen_ as it was, so the isochrones of skipped stages are still picked
    // up by the next update that runs.
    if (last_ && now - *last_ < interval_) return;
    last_ = now;

    // Everything is worked out before the lock is taken; only the writes happen under it.
    std::vector<IsochroneLines> lines;
    for (; seen_ < isochrones.size(); ++seen_) {
        const Isochrone& iso = isochrones[seen_];
        if (!on_whole_hour(iso.time)) continue;
        lines.push_back({iso.time, split_lines_at_land(iso.nodes, start.land.get(), start.zones.get())});
    }
    const BestNode best = best_node(isochrones.back().nodes, legs);
    const std::vector<std::uint32_t> path = path_of(isochrones, best.index);
    std::vector<PathPoint> tail;
    tail.reserve(path.size());
    for (std::size_t k = 0; k < path.size(); ++k) {
        const PathNode& n = isochrones[k].nodes[path[k]];
        tail.push_back({isochrones[k].time, n.lat, n.lon});
    }

    auto live = progress_->lock();
    for (IsochroneLines& l : lines) live->isochrone_lines.push_back(std::move(l));
    // The path is rebuilt from the prefix each time, since the best node may now descend from a
    // different branch than at the last update.
    live->live_path = live->prefix_path;
    live->live_path.insert(live->live_path.end(), tail.begin(), tail.end());
    live->time = next;
    live->to_go = best.to_go + live->remaining;
}

}  // namespace mrv::search
