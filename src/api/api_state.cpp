#include "api/api_state.hpp"

namespace mrv::api {

std::optional<std::string> land_description(const ApiState& state) {
    SharedLand land;
    {
        auto held = state.land_lock.read();
        land = state.land;
    }
    // The text is copied outside the lock: the reference keeps the index alive.
    if (!land) return std::nullopt;
    return land->source();
}

SharedLand land_index(const ApiState& state) {
    auto held = state.land_lock.read();
    return state.land;
}

FetchPlan current_plan(const ApiState& state) {
    auto held = state.plan_lock.read();
    return state.plan;
}

fetch::LeadList plan_gfs_leads(const ApiState& state) {
    auto held = state.plan_lock.read();
    return state.plan.gfs_leads;
}

}  // namespace mrv::api
