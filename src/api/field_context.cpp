/*
 * Builds the field cache's view from parts of the state, with a wait function only if there is an
 * on-demand worker. The view takes no share of the state, so the caller must keep the state alive
 * while using it.
 */
#include "api/field_context.hpp"

#include <utility>

#include "feed/on_demand_worker.hpp"

namespace mrv::api {

fields::FieldContext field_context(ApiState& state) {
    // Without an on-demand worker, nothing waits.
    fields::OnDemandWait wait;
    if (state.feed.on_demand) {
        // The worker's handle is captured by value, so the wait does not depend on the state
        // reference.
        wait = [worker = state.feed.on_demand](const fetch::Model& model, fetch::Cycle cycle,
                                               std::span<const std::uint32_t> leads) {
            return feed::await_on_demand(*worker, model, cycle, leads);
        };
    }
    return fields::FieldContext{state.feed.data_dir, state.feed.catalogue, state.fields_lock, state.fields,
                                std::move(wait)};
}

}  // namespace mrv::api
