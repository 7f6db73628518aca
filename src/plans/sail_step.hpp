#pragma once
// A boat sailed through time the way the game sails it: one sub-step after another, each
// ending on the grid of whole steps since 1970, under a list of timed orders that take effect
// on the whole minute after they are given. Used by the sail run and the programme replay;
// it tests neither land nor zones.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plans/program_order.hpp"
#include "search/boat_setup.hpp"
#include "search/step_records.hpp"
#include "wind/wind_source.hpp"

namespace mrv::plans {

struct SailRun {
    std::vector<search::ProjectionPoint> points;  // the start point first
    std::optional<std::string> error;  // why the wind could not be read, when it ended the run
};

// Sails from `start` until `end` (seconds since 1970), steering by (`kind`, `value`) until an
// order says otherwise. An order of kind heading or twa replaces the steering; kind 2 leaves
// it; a sail 1 to 7 is carried for one sub-step, 8 hands the sail to the autosail, 0 leaves
// it. An order whose time is not a number never takes effect. `grid_step` (seconds, above 0)
// is 60 for every caller. A wind that cannot be read ends the run with the points so far.
SailRun sail_step(const search::BoatSetup& setup, const wind::WindSource& wind, const search::SailState& start,
                  search::OrderKind kind, double value, std::span<const ProgramOrder> orders, double end,
                  double grid_step);

}  // namespace mrv::plans
