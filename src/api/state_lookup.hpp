#pragma once
// The run lookup and the runs answer's pieces over the API's shared state.
#include <optional>

#include "api/api_state.hpp"
#include "api/run_lookup.hpp"
#include "api/runs_body.hpp"

namespace mrv::api {

// The state's store, catalogue, cache and clock with their locks; valid while the state lives.
RunLookup run_lookup(ApiState& state);

// The six model objects, from a copy of the fetch plan taken before "catalogue lock".
http::ApiResult<Json> runs_body(ApiState& state);

// The model's default cycle in the state's catalogue.
http::ApiResult<std::optional<fetch::Cycle>> complete_cycles(ApiState& state, const fetch::Model& model);

}  // namespace mrv::api
