/*
 * Sails one order over a step as a chain of pieces, each starting from the end state of the one
 * before. The helper picks the wind a piece sails in; sail_segment loops over the pieces, reading
 * the wind and working out the context again at the start of each later one. The caller's `pieces`
 * vector is also the loop's state: its last entry tells where and when the next piece begins. The
 * totals are summed once the chain is complete.
 */
#include "search/internal/sail_segment.hpp"

#include <algorithm>
#include <cmath>

#include "geometry/trig_table.hpp"
#include "search/sail_piece.hpp"

namespace mrv::search {
namespace {

// The context a piece of `length` seconds sails with: with the midpoint flag and a long
// piece, the wind at its middle (found by sailing half the piece) when it can be read there
// and blows; else the context as it is.
StepContext piece_context(const BoatSetup& setup, const wind::WindSource& wind, const StepContext& context,
                          OrderKind kind, double value, std::uint8_t mode, double length, bool midpoint) {
    if (!midpoint || !(length > kMidpointAbove)) return context;
    const StepResult half = sail_piece(setup, context, kind, value, mode, length / 2.0);
    const auto w = wind::wind_source_sample(wind, half.end.lat, half.end.lon, context.state.time + length / 2.0);
    if (!w || !(w->tws > 0.0)) return context;
    // Only the wind fields are replaced; the state and the rest of the copy stay those of the
    // piece's start.
    StepContext c = context;
    c.twd = w->twd;
    c.tws = w->tws;
    const double r = w->twd * geometry::kDegToRad;
    c.sin_twd = std::sin(r);
    c.cos_twd = std::cos(r);
    return c;
}

}  // namespace

std::optional<SegmentResult> sail_segment(const BoatSetup& setup, const wind::WindSource& wind,
                                          const StepContext& context, OrderKind kind, double value, std::uint8_t mode,
                                          double dt, double piece_length, bool midpoint, double limit,
                                          std::vector<StepPiece>& pieces) {
    pieces.clear();
    // A length of 0 or less would never end the step.
    if (!(piece_length > 0.0)) piece_length = dt;
    const double t0 = context.state.time;
    const double end = t0 + std::min(limit, dt);
    const double u = std::min(piece_length, dt);

    {
        // The midpoint follows from the planned length u, not from the part sailed, so a smaller
        // limit cuts the path short without changing its wind. With dt 1800, pieces of 700 and
        // limit 1000, the second piece reads its wind at 1050 s but sails only 300 s.
        const StepContext c = piece_context(setup, wind, context, kind, value, mode, u, midpoint);
        const StepResult r = sail_piece(setup, c, kind, value, mode, std::min(u, end - t0));
        pieces.push_back({r, context.state, c, mode});
    }

    const std::uint8_t later_mode = (setup.options & boat::kOptionAutosail) != 0 ? kSailModeAuto : kSailModeKeep;
    // The margin keeps rounding in the added times from starting one more, nearly empty piece.
    while (pieces.back().result.end.time < end - 1e-6) {
        const FrontPoint current = pieces.back().result.end;
        const auto w = wind::wind_source_sample(wind, current.lat, current.lon, current.time);
        if (!w) return std::nullopt;
        const StepContext base = maneuver_costs(setup, current, w->twd, w->tws);
        const double length = std::min(piece_length, t0 + dt - current.time);
        const StepContext c = piece_context(setup, wind, base, kind, value, later_mode, length, midpoint);
        const StepResult r = sail_piece(setup, c, kind, value, later_mode, std::min(length, end - current.time));
        pieces.push_back({r, current, c, later_mode});
    }

    SegmentResult out;
    // Fields that are not summed below, such as the speed, keep the first piece's values.
    out.step = pieces.front().result;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const StepResult& r = pieces[i].result;
        out.step.distance += r.distance;
        out.step.penalty_added += r.penalty_added;
        out.step.dlat += r.dlat;
        out.step.dlon += r.dlon;
        out.step.maneuvers |= r.maneuvers;
    }
    out.step.end = pieces.back().result.end;
    out.last_speed = pieces.back().result.speed;
    return out;
}

}  // namespace mrv::search
