#include "api/field_context.hpp"

#include <utility>

#include "api/on_demand_worker.hpp"

namespace mrv::api {

fields::FieldContext field_context(ApiState& state) {
    // Without an on-demand worker, nothing waits.
    fields::OnDemandWait wait;
    if (state.on_demand) {
        wait = [worker = state.on_demand](const fetch::Model& model, fetch::Cycle cycle,
                                          std::span<const std::uint32_t> leads) {
            return await_on_demand(*worker, model, cycle, leads);
        };
    }
    return fields::FieldContext{state.data_dir, state.catalogue, state.fields_lock, state.fields, std::move(wait)};
}

}  // namespace mrv::api
