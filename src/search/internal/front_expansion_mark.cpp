/*
 * Works out how many seconds into a step the path first reaches a leg's mark, by crossing a gate
 * line or entering a circle around the mark. Either test gives a fraction of a straight segment,
 * which is then converted to time, allowing for a slower penalty stretch at its start. A step
 * sailed in pieces is tested piece by piece, so the pieces must be in sailing order for the first
 * hit to be the earliest.
 */
#include "route/front_expansion_mark.hpp"

#include <cmath>

#include "route/gate_line.hpp"

namespace mrv::route {
namespace {

constexpr double kNmPerDegree = 60.04046073261873;
constexpr double kDegToRadian = 0.017453292519943295;

// The smallest fraction at which the segment crosses one of the group's lines.
std::optional<double> gate_fraction(const GateGroup& gate, const FrontPoint& a, const FrontPoint& b) {
    std::optional<double> best;
    for (const GateLine& line : *gate.lines) {
        const GateCrossing c = line.crossing(a.lat, a.lon, b.lat, b.lon);
        if (c.crossed && (!best || c.fraction < *best)) best = c.fraction;
    }
    return best;
}

// Seconds into a step (or piece) at which a fraction f of its distance is sailed: the penalty
// seconds come first, at the reduced speed.
double seconds_at(const StepResult& r, double f) {
    const double s = f * r.distance;
    // Zero distance returns here, before any division by the speed.
    if (!(s > 0.0)) return 0.0;
    const double d = r.penalty_inside;
    // Distance covered under penalty: at speed 10, ratio 0.5 and 360 s it is 0.5 NM, so 1.5 NM
    // takes 360 + 360 = 720 s.
    const double p = r.speed * r.ratio * d / 3600.0;
    if (s <= p) return s * 3600.0 / (r.speed * r.ratio);
    return d + (s - p) * 3600.0 / r.speed;
}

}  // namespace

std::optional<double> circle_entry(double mark_lat, double mark_lon, double radius, double lat0, double lon0,
                                   double lat1, double lon1) {
    const double k = std::cos(mark_lat * kDegToRadian) * kNmPerDegree;
    const double x0 = (lon0 - mark_lon) * k;
    const double y0 = (lat0 - mark_lat) * kNmPerDegree;
    const double dx = (lon1 - mark_lon) * k - x0;
    const double dy = (lat1 - mark_lat) * kNmPerDegree - y0;
    const double c = x0 * x0 + y0 * y0 - radius * radius;
    // A start inside or on the circle counts as arrived at once.
    if (c <= 0.0) return 0.0;
    const double a = dx * dx + dy * dy;
    if (!(a > 0.0)) return std::nullopt;
    const double b = 2.0 * (x0 * dx + y0 * dy);
    const double disc = b * b - 4.0 * a * c;
    if (!(disc >= 0.0)) return std::nullopt;
    // The smaller root is the entry, the larger the exit. From 3 NM south straight to the mark
    // with radius 1: a = 9, b = -18, c = 8, so f = 12 / 18.
    const double f = (-b - std::sqrt(disc)) / (2.0 * a);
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
            if (f) return seconds_at(p.result, *f) + (p.start.time - t);
        }
        return std::nullopt;
    }
    // Skips the circle test when the step is too short to reach it.
    if (!(mark_distance - step.distance <= leg.radius)) return std::nullopt;
    if (pieces.empty()) {
        const auto f = circle_entry(leg.lat, leg.lon, leg.radius, from.lat, from.lon, step.end.lat, step.end.lon);
        if (!f) return std::nullopt;
        return seconds_at(step, *f);
    }
    for (const StepPiece& p : pieces) {
        const auto f =
            circle_entry(leg.lat, leg.lon, leg.radius, p.start.lat, p.start.lon, p.result.end.lat, p.result.end.lon);
        // Adding the piece's start time less t makes the offset count from t.
        if (f) return seconds_at(p.result, *f) + (p.start.time - t);
    }
    return std::nullopt;
}

}  // namespace mrv::route
