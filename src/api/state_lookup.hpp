#pragma once
// The run lookup over the API's shared state.
#include "api/api_state.hpp"
#include "api/run_lookup.hpp"

namespace mrv::api {

// The state's store, catalogue, cache and clock with their locks; valid while the state lives.
RunLookup run_lookup(ApiState& state);

}  // namespace mrv::api
