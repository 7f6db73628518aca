#pragma once
// Runs named by their cycles, in messages and when a held route's wind is rebuilt.
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "fetch/cycle.hpp"
#include "wind/run.hpp"

namespace mrv::api {

// The cycles of the runs written "%Y-%m-%dT%HZ", in order.
std::vector<std::string> cycle_texts(std::span<const wind::SharedRun> runs);

// For each cycle, the loaded run of exactly that cycle, in order; the first cycle without one
// fails with "the run of {cycle} is no longer held".
Result<std::vector<wind::SharedRun>> runs_of_cycles(std::span<const fetch::Cycle> cycles,
                                                    std::span<const wind::SharedRun> loaded);

}  // namespace mrv::api
