#pragma once
// The job the on-demand worker is doing, as the downloads answer shows it.
#include <optional>

#include "api/api_state.hpp"
#include "api/fetch_status.hpp"

namespace mrv::api {

// A copy of the worker's current job, taken under its own lock; none when it is idle or there is
// no worker.
std::optional<PassProgress> on_demand_job(const ApiState& state);

}  // namespace mrv::api
