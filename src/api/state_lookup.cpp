#include "api/state_lookup.hpp"

namespace mrv::api {

RunLookup run_lookup(ApiState& state) {
    return {state.data_dir, state.catalogue, state.runs_lock, state.runs, state.others_lock, state.others, [&state] {
                return state.clock.now();
            }};
}

http::ApiResult<Json> runs_body(ApiState& state) {
    const FetchPlan plan = current_plan(state);
    return runs_body(plan.models, plan.gfs_leads, state.catalogue);
}

http::ApiResult<std::optional<fetch::Cycle>> complete_cycles(ApiState& state, const fetch::Model& model) {
    return complete_cycles(state.catalogue, model);
}

}  // namespace mrv::api
