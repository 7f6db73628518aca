#pragma once
// The grid endpoint's blocking-pool job: a display field through the field cache of the state.
#include <cstddef>
#include <memory>

#include "api/api_state.hpp"
#include "api/field_cache.hpp"

namespace mrv::api {

// The field cache's view of the state; the on-demand wait is empty while the state has no worker.
FieldContext field_context(ApiState& state);

// cached_field over the state; the shares of the state and the run are released on return.
Result<SharedField> field_task(std::shared_ptr<ApiState> state, wind::SharedRun run, std::size_t lead_index,
                               FieldKind kind);

}  // namespace mrv::api
