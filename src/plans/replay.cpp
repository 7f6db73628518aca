/*
 * Sails a route's own orders and a fitted programme from the same start, then reports how far
 * apart the tracks are and how each fares against the mark. replay builds the two order lists,
 * runs sail_step on each, and compares the states nearest in time to one common moment. Both
 * tracks then go through replay_gates, which judges them by how the route itself ended.
 */
#include "plans/replay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "boat/options.hpp"
#include "gates/gate_lines.hpp"
#include "geometry/geodesy.hpp"
#include "plans/program_order.hpp"
#include "plans/sail_step.hpp"

namespace mrv::plans {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The track's point nearest in time to t; of two equally near, the earlier.
const search::ProjectionPoint& nearest_in_time(std::span<const search::ProjectionPoint> track, double t) {
    // The track must hold at least one point, as its first is taken without a test.
    const search::ProjectionPoint* best = &track.front();
    for (const search::ProjectionPoint& p : track) {
        if (std::fabs(p.state.time - t) < std::fabs(best->state.time - t)) best = &p;
    }
    return *best;
}

double smallest_distance(const ReplayMark& mark, std::span<const search::ProjectionPoint> track) {
    // Stays infinite when the track is empty.
    double best = kInf;
    for (const search::ProjectionPoint& p : track) best = std::min(best, mark.distance_nm(p.state.lat, p.state.lon));
    return best;
}

struct ReplaySteering {
    search::OrderKind kind = search::OrderKind::twa;
    double value = 0;
};

ReplaySteering steering_of(const search::RoutePoint& p) {
    if (p.order_kind == search::OrderKind::heading) return {search::OrderKind::heading, p.heading};
    return {search::OrderKind::twa, p.twa};
}

ReplaySteering steering_of(const FittedOrder& o) {
    return o.kind == search::OrderKind::heading ? ReplaySteering{search::OrderKind::heading, o.heading}
                                                : ReplaySteering{search::OrderKind::twa, o.twa};
}

}  // namespace

double ReplayMark::distance_nm(double at_lat, double at_lon) const {
    if (gate != nullptr) return gates::gate_group_distance(*gate, at_lat, at_lon);
    return geometry::distance_nm(at_lat, at_lon, lat, lon);
}

MarkCheck replay_gates(const ReplayContext& context, std::span<const search::ProjectionPoint> track) {
    const ReplayMark& mark = context.mark;
    // A route that stopped short of the mark has no arrival to repeat, so the track is measured
    // where it was when the route ended, not at its closest approach.
    if (context.reason != search::EndReason::Arrived) {
        const search::SailState& s = nearest_in_time(track, context.last_time).state;
        return {false, mark.distance_nm(s.lat, s.lon)};
    }
    const bool has_lines = mark.gate != nullptr && mark.gate->lines && !mark.gate->lines->empty();
    if (has_lines) {
        for (std::size_t i = 1; i < track.size(); ++i) {
            const search::SailState& a = track[i - 1].state;
            const search::SailState& b = track[i].state;
            // One step may cross several lines of the gate, and the smallest fraction is the
            // crossing that came first. For a step from 600 to 660 crossed at 0.5 and 0.25, the
            // time returned is 600 + 60 * 0.25 = 615.
            double first = kInf;
            for (const gates::GateLine& line : *mark.gate->lines) {
                const gates::GateCrossing c = line.crossing(a.lat, a.lon, b.lat, b.lon);
                if (c.crossed) first = std::min(first, c.fraction);
            }
            if (first != kInf) return {true, a.time + (b.time - a.time) * first};
        }
    } else if (mark.gate == nullptr) {
        // The time given is that of the first track point inside the radius, not one interpolated
        // between points.
        for (const search::ProjectionPoint& p : track) {
            if (mark.distance_nm(p.state.lat, p.state.lon) <= mark.radius) return {true, p.state.time};
        }
    }
    // Reached when nothing was crossed or entered, and also for a gate without lines, which both
    // searches above pass over.
    return {false, smallest_distance(mark, track)};
}

Replay replay(const search::BoatSetup& setup, const wind::WindSource& wind, const KeptRoute& route,
              const search::SailState& start, double dest_lat, double dest_lon, double radius,
              const gates::GateGroup* gate, const FittedProgram& program) {
    const std::span<const search::RoutePoint> points = route.points;
    const bool autosail = (setup.options & boat::kOptionAutosail) != 0;
    const double t = points.empty() ? route.start_time : points.back().time;
    // The extra time lets a track that is slower than the route still reach the mark.
    const double stop = std::min(t + 21600.0, wind.span().end);

    // The steering in force at the start: the route's first point's; a route without points
    // holds the start state's twa.
    const ReplaySteering route_start =
        points.empty() ? ReplaySteering{search::OrderKind::twa, start.twa} : steering_of(points.front());
    const std::vector<ProgramOrder> own = program_orders(points, autosail);
    const SailRun r = sail_step(setup, wind, start, route_start.kind, route_start.value, own, stop, 60);

    std::vector<ProgramOrder> orders;
    orders.reserve(program.orders.size() + own.size());
    for (const FittedOrder& o : program.orders) {
        orders.push_back({o.kind, o.kind == search::OrderKind::heading ? o.heading : o.twa, o.time,
                          autosail ? search::kSailModeAuto : o.sail});
    }
    // Once the programme is used up the boat goes back to the route.
    for (const ProgramOrder& o : own) {
        // An own order given right at the programme's end belongs to the route's part. With the
        // programme ending at 7200 and own orders at 3600, 7200 and 10800, the last two are added.
        // They go after the programme's orders, which keeps the list in time order as long as
        // those lie before its end.
        if (o.time >= program.end - 1e-6) orders.push_back(o);
    }
    // An empty programme starts with the same steering as the route's replay.
    const ReplaySteering program_start = program.orders.empty() ? route_start : steering_of(program.orders.front());
    const SailRun p = sail_step(setup, wind, start, program_start.kind, program_start.value, orders, stop, 60);

    Replay out;
    // A programme that runs past the route is compared at the route's last point, since the route
    // has no later position to compare with.
    out.at = std::min(program.end, t);
    // A track cut short by the wind has no state at this time, and its last point is then the
    // nearest.
    const search::SailState& rs = nearest_in_time(r.points, out.at).state;
    const search::SailState& ps = nearest_in_time(p.points, out.at).state;
    // route_position_at needs at least one point, so a route without any is taken to stay at the
    // start.
    const RoutePosition own_at =
        points.empty() ? RoutePosition{start.lat, start.lon} : route_position_at(points, out.at);

    const ReplayContext context{route.reason, {dest_lat, dest_lon, radius, gate}, t};
    out.route = replay_gates(context, r.points);
    out.program = replay_gates(context, p.points);
    out.apart = geometry::distance_nm(rs.lat, rs.lon, ps.lat, ps.lon);
    // Negative when the programme's track is the nearer one: 12.0 NM left against 12.5 gives -0.5.
    out.behind = context.mark.distance_nm(ps.lat, ps.lon) - context.mark.distance_nm(rs.lat, rs.lon);
    out.drift = geometry::distance_nm(rs.lat, rs.lon, own_at.lat, own_at.lon);
    return out;
}

}  // namespace mrv::plans
