#pragma once
// What one sailing step takes and gives: the kind of order it holds, its result, the pieces of
// a step cut in several, and the points a sail run or a projection records.
#include <cstdint>
#include <optional>

#include "search/maneuver_costs.hpp"
#include "wind/run_blend.hpp"

namespace mrv::search {

struct StepResult {
    double speed = 0;  // kn: the sail's speed at the step's twa and tws, before any penalty ratio
    double distance = 0;  // NM sailed
    double penalty_added = 0;  // seconds added by the step's maneuvers
    double penalty_inside = 0;  // seconds of penalty that ran inside the step
    double ratio = 1;  // the speed ratio in effect during the step
    double dlat = 0;  // radians
    double dlon = 0;  // radians
    FrontPoint end;  // the state after the step
    std::uint8_t maneuvers = 0;  // maneuver bits
};

// One piece of a step cut in several; the caller owns and reuses the list.
struct StepPiece {
    StepResult result;
    FrontPoint start;
    StepContext context;  // what the piece was sailed with
    std::uint8_t mode = kSailModeKeep;
};

// One point of a sail run or a projection: the wind read at the step's start (none for the
// start point), the state after the step, the sail's full speed, the distance, the penalty
// its maneuvers added and their bits. The start point holds the start state and zeros.
struct ProjectionPoint {
    std::optional<wind::WindReading> wind;
    SailState state;
    double speed = 0;
    double distance = 0;
    double penalty_added = 0;
    std::uint8_t maneuvers = 0;
};

}  // namespace mrv::search
