#pragma once
// One piece of a step: a state sailed for dt seconds under one order and sail mode, in the
// wind its context was built with, paying the maneuvers the order makes, recovering stamina
// and moving over the sphere. The search calls it for every candidate of every state: it
// allocates nothing, locks nothing and calls through no pointer to a function.
#include <cstdint>

#include "search/boat_setup.hpp"
#include "search/maneuver_costs.hpp"
#include "search/step_records.hpp"

namespace mrv::search {

// `mode`: 1 to 7 that sail, kSailModeAuto, kSailModeKeep (any other value keeps the sail too).
// Cannot fail.
StepResult sail_piece(const BoatSetup& setup, const StepContext& context, OrderKind kind, double value,
                      std::uint8_t mode, double dt);

}  // namespace mrv::search
