#pragma once
// The field cache's view of the API state, for the handlers that read display fields.
#include "api/api_state.hpp"
#include "fields/field_cache.hpp"

namespace mrv::api {

// The on-demand wait is empty while the state has no worker.
fields::FieldContext field_context(ApiState& state);

}  // namespace mrv::api
