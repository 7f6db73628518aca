/*
 * Narrows down what a state's steps need testing against, then tests each step and times its
 * arrival at the mark. reach_speed_bound limits the speed, state_tests turns the resulting reach
 * into flags, and StateTests::block turns the flags into the lists that leg_blocked walks.
 * mark_offset finds where a step meets the gate or the mark's circle and converts that fraction of
 * distance into seconds. The flags hold only for steps no longer than the reach they were made
 * with.
 */
#include "search/internal/step_checks.hpp"

#include <algorithm>
#include <cmath>

#include "boat/speed_table_grid.hpp"
#include "gates/gate_line.hpp"
#include "gates/zone_set.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"
#include "land/land_index.hpp"
#include "search/table_speeds.hpp"

namespace mrv::search {
namespace {

bool nothing_kept(const BlockTests& t) { return t.gates.empty() && t.zones.empty() && t.land == nullptr; }

bool segment_blocked(const BlockTests& t, const FrontPoint& a, const FrontPoint& b) {
    for (const gates::GateGroup& g : t.gates) {
        // A group without lines can't block anything and must be skipped before the dereference.
        if (!g.lines) continue;
        for (const gates::GateLine& line : *g.lines) {
            if (line.crossed(a.lat, a.lon, b.lat, b.lon)) return true;
        }
    }
    for (const gates::ZonePolygon& z : t.zones) {
        if (crosses(z, a.lat, a.lon, b.lat, b.lon)) return true;
    }
    return t.land != nullptr && t.land->crosses(a.lat, a.lon, b.lat, b.lon);
}

}  // namespace

bool leg_blocked(const BlockTests& tests, const FrontPoint& from, const FrontPoint& to) {
    if (nothing_kept(tests)) return false;
    return segment_blocked(tests, from, to);
}

bool leg_blocked(const BlockTests& tests, std::span<const StepPiece> pieces) {
    if (nothing_kept(tests)) return false;
    for (const StepPiece& p : pieces) {
        if (segment_blocked(tests, p.start, p.result.end)) return true;
    }
    return false;
}

namespace {

bool some_line_within(const gates::GateGroup& group, double lat, double lon, double distance) {
    if (!group.lines) return false;
    for (const gates::GateLine& line : *group.lines) {
        if (line.distance_nm(lat, lon) <= distance) return true;
    }
    return false;
}

}  // namespace

double reach_speed_bound(const ExpansionContext& context, float ws) {
    const auto& columns = context.table->columns;
    // The wind at the state's own column does not bound later pieces, so a step of several pieces
    // takes a limit that does not depend on ws.
    if (context.pieces > 1) {
        const auto& cap = context.boat->boat->max_speed;
        if (context.boat->clamp && cap) return *cap;
        return columns[kLastColumn].top_speed;
    }
    const float f = std::floor(ws);
    // The last column is 70 kn.
    const std::size_t c = f > 0.0f ? (f < float(kLastColumn) ? std::size_t(f) : std::size_t{kLastColumn}) : 0;
    const std::size_t above = std::min(c + 1, std::size_t{kLastColumn});
    return std::max(columns[c].top_speed, columns[above].top_speed);
}

BlockTests StateTests::block(const ExpansionContext& context) const {
    BlockTests t;
    if (gates) t.gates = context.leg->obstacles;
    if (zones && context.start->zones) t.zones = context.start->zones->zones();
    if (land) t.land = context.start->land.get();
    return t;
}

StateTests state_tests(const ExpansionContext& context, double lat, double lon, double reach) {
    StateTests t;
    t.reach = reach;
    t.dlat = reach / geometry::kNmPerDegree;
    // Degrees of longitude shrink towards the poles, so the cosine is taken at the box edge
    // farthest from the equator: at latitude 60 with dlat 0.5 it uses 60.5. This makes the box
    // wide enough throughout. The cap at 89 keeps the divisor away from zero.
    t.dlon = t.dlat / std::cos(std::min(std::fabs(lat) + t.dlat, 89.0) * geometry::kDegToRad);
    const SearchStart& start = *context.start;

    if (start.land) t.land = start.land->box_has_land(lat - t.dlat, lat + t.dlat, lon - t.dlon, lon + t.dlon);

    if (start.zones) {
        for (const gates::ZonePolygon& z : start.zones->zones()) {
            // The box moved by whole turns towards the zone.
            const double c = (z.box.lon_min + z.box.lon_max) / 2.0;
            // s is a multiple of 360. For a zone centred on 179 and a state at -179, wrap180(-358)
            // is 2, so s = 179 + 2 + 179 = 360 and the state is compared at 181, beside the zone.
            const double s = c + geometry::wrap180(lon - c) - lon;
            if (z.box.lon_max >= lon - t.dlon + s && lat + t.dlat >= z.box.lat_min && z.box.lat_max >= lat - t.dlat &&
                lon + t.dlon + s >= z.box.lon_min) {
                t.zones = true;
                // One zone within reach is enough, because block hands over the whole zone list.
                break;
            }
        }
    }

    for (const gates::GateGroup& g : context.leg->obstacles) {
        if (some_line_within(g, lat, lon, reach + 1.0)) {
            t.gates = true;
            break;
        }
    }
    // The target is kept apart from the obstacles: it decides whether mark_offset looks for a gate
    // crossing and has no part in blocking.
    if (context.leg->gate) t.target = some_line_within(*context.leg->gate, lat, lon, reach + 1.0);
    return t;
}

namespace {

// The smallest fraction at which the segment crosses one of the group's lines.
std::optional<double> gate_fraction(const gates::GateGroup& gate, const FrontPoint& a, const FrontPoint& b) {
    std::optional<double> best;
    // Lines are dereferenced unchecked here; mark_offset returns before calling this when the gate
    // has none.
    for (const gates::GateLine& line : *gate.lines) {
        const gates::GateCrossing c = line.crossing(a.lat, a.lon, b.lat, b.lon);
        if (c.crossed && (!best || c.fraction < *best)) best = c.fraction;
    }
    return best;
}

// Seconds into a step (or piece) at which a fraction f of its distance is sailed: the penalty
// seconds come first, at the reduced speed.
double seconds_at(const StepResult& r, double f) {
    const double s = f * r.distance;
    if (!(s > 0.0)) return 0.0;
    const double d = r.penalty_inside;
    const double p = r.speed * r.ratio * d / 3600.0;
    if (s <= p) return s * 3600.0 / (r.speed * r.ratio);
    return d + (s - p) * 3600.0 / r.speed;
}

}  // namespace

std::optional<double> circle_entry(double mark_lat, double mark_lon, double radius, double lat0, double lon0,
                                   double lat1, double lon1) {
    // NM per degree of longitude at the mark's latitude, used for both ends so that the segment
    // stays straight on the plane.
    const double k = std::cos(mark_lat * geometry::kDegToRad) * geometry::kNmPerDegree;
    const double x0 = (lon0 - mark_lon) * k;
    const double y0 = (lat0 - mark_lat) * geometry::kNmPerDegree;
    const double dx = (lon1 - mark_lon) * k - x0;
    const double dy = (lat1 - mark_lat) * geometry::kNmPerDegree - y0;
    // Positions along the segment satisfy a*f*f + b*f + c = 0 on the circle; a c of zero or less
    // means the start is already on or inside it.
    const double c = x0 * x0 + y0 * y0 - radius * radius;
    if (c <= 0.0) return 0.0;
    const double a = dx * dx + dy * dy;
    // A segment of no length that starts outside never enters, and dividing by a would fail.
    if (!(a > 0.0)) return std::nullopt;
    const double b = 2.0 * (x0 * dx + y0 * dy);
    const double disc = b * b - 4.0 * a * c;
    if (!(disc >= 0.0)) return std::nullopt;
    // The smaller root is the entry, the larger the exit. Starting 2 NM south of the mark with
    // radius 0.5 and sailing 3 NM north, a = 9, b = -12 and c = 3.75, so f = (12 - 3) / 18 = 0.5.
    const double f = (-b - std::sqrt(disc)) / (2.0 * a);
    // Roots outside 0 to 1 lie on the line's extension, before the step begins or after it ends.
    if (f >= 0.0 && f <= 1.0) return f;
    return std::nullopt;
}

std::optional<double> mark_offset(const Leg& leg, bool target_kept, double mark_distance, const FrontPoint& from,
                                  const StepResult& step, std::span<const StepPiece> pieces, double t) {
    if (leg.gate) {
        if (!target_kept || !leg.gate->lines) return std::nullopt;
        if (pieces.empty()) {
            const auto f = gate_fraction(*leg.gate, from, step.end);
            if (!f) return std::nullopt;
            return seconds_at(step, *f);
        }
        for (const StepPiece& p : pieces) {
            const auto f = gate_fraction(*leg.gate, p.start, p.result.end);
            // seconds_at counts from the start of the piece, so the time from t to that start is
            // added. Pieces run in sailing order, which makes the first hit the earliest.
            if (f) return seconds_at(p.result, *f) + (p.start.time - t);
        }
        return std::nullopt;
    }
    // A cheap rejection before the circle arithmetic: 5 NM from the mark, a 3 NM step ends at
    // least 2 NM away and can't reach a radius of 1.
    if (!(mark_distance - step.distance <= leg.radius)) return std::nullopt;
    if (pieces.empty()) {
        const auto f = circle_entry(leg.lat, leg.lon, leg.radius, from.lat, from.lon, step.end.lat, step.end.lon);
        if (!f) return std::nullopt;
        return seconds_at(step, *f);
    }
    for (const StepPiece& p : pieces) {
        const auto f =
            circle_entry(leg.lat, leg.lon, leg.radius, p.start.lat, p.start.lon, p.result.end.lat, p.result.end.lon);
        if (f) return seconds_at(p.result, *f) + (p.start.time - t);
    }
    return std::nullopt;
}

}  // namespace mrv::search
