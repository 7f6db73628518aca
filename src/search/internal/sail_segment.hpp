#pragma once
// A step cut into pieces of at most a given length, the wind read afresh for each piece (at
// its middle when asked), so that a long step follows the wind as it changes.
#include <cstdint>
#include <optional>
#include <vector>

#include "search/boat_setup.hpp"
#include "search/maneuver_costs.hpp"
#include "search/step_records.hpp"
#include "wind/wind_source.hpp"

namespace mrv::search {

// Steps and pieces up to this long (seconds: ten minutes, with a margin of a microsecond) sail
// in the wind of their start; longer ones, with the midpoint setting, in the wind at their
// middle.
inline constexpr double kMidpointAbove = 600.000001;

struct SegmentResult {
    // The first piece's result with the distance, penalty added, dlat and dlon of every piece
    // summed, their maneuver bits joined and the last piece's end state.
    StepResult step;
    double last_speed = 0;  // the speed of the last piece
};

// The pieces follow dt and `piece_length` (a length that is not above 0 counts as dt), but
// sailing stops at the state's time + min(limit, dt). `pieces` is cleared and refilled. The
// first piece is sailed with `context` and `mode`; later ones with the context of their own
// start and the automatic sail with the autosail option, else the sail kept. No result when
// the wind of a later piece cannot be read.
std::optional<SegmentResult> sail_segment(const BoatSetup& setup, const wind::WindSource& wind,
                                          const StepContext& context, OrderKind kind, double value, std::uint8_t mode,
                                          double dt, double piece_length, bool midpoint, double limit,
                                          std::vector<StepPiece>& pieces);

}  // namespace mrv::search
