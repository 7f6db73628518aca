/*
 * Adapts the API state to functions that take its parts separately.
 */
#include "api/state_lookup.hpp"

namespace mrv::api {

// The fields are filled by position, so their order must follow RunLookup's. The clock lambda
// refers to `state`, which must outlive the lookup.
RunLookup run_lookup(ApiState& state) {
    return {state.feed.data_dir,
            state.feed.catalogue,
            state.feed.runs_lock,
            state.feed.runs,
            state.others_lock,
            state.others,
            [&state] { return state.feed.clock.now(); }};
}

http::ApiResult<Json> runs_body(ApiState& state) {
    // One plan supplies both the models and the leads, so they agree.
    const feed::FetchPlan plan = feed::current_plan(state.feed);
    return runs_body(plan.models, plan.gfs_leads, state.feed.catalogue);
}

http::ApiResult<std::optional<fetch::Cycle>> complete_cycles(ApiState& state, const fetch::Model& model) {
    return complete_cycles(state.feed.catalogue, model);
}

}  // namespace mrv::api
