/*
 * Reads one display field through the cache and, when the cache needs leads fetched first, gives
 * it a way to wait for the on-demand worker.
 */
#include "api/field_task.hpp"

#include <utility>

#include "api/on_demand_worker.hpp"

namespace mrv::api {

FieldContext field_context(ApiState& state) {
    OnDemandWait wait;
    if (state.on_demand) {
        wait = [worker = state.on_demand](const fetch::Model& model, fetch::Cycle cycle,
                                          std::span<const std::uint32_t> leads) {
            return await_on_demand(*worker, model, cycle, leads);
        };
    }
    return FieldContext{state.data_dir, state.catalogue, state.fields_lock, state.fields, std::move(wait)};
}

Result<SharedField> field_task(std::shared_ptr<ApiState> state, wind::SharedRun run, std::size_t lead_index,
                               FieldKind kind) {
    // The context is a temporary over the state, so the share held in the parameter must last
    // until this call returns.
    auto result = cached_field(field_context(*state), *run, lead_index, kind);
    // Both shares are dropped only once the result is ready, the run before the state.
    run.reset();
    state.reset();
    return result;
}

}  // namespace mrv::api
