#include "api/field_task.hpp"

#include <utility>

namespace mrv::api {

FieldContext field_context(ApiState& state) {
    // The on-demand worker's wait is bound here once the worker runs; without one, nothing waits.
    return FieldContext{state.data_dir, state.catalogue, state.fields_lock, state.fields, OnDemandWait{}};
}

Result<SharedField> field_task(std::shared_ptr<ApiState> state, wind::SharedRun run, std::size_t lead_index,
                               FieldKind kind) {
    auto result = cached_field(field_context(*state), *run, lead_index, kind);
    run.reset();
    state.reset();
    return result;
}

}  // namespace mrv::api
