/*
 * Gives other threads copies of the supply's shared state. Each reader holds the matching lock
 * just long enough to copy a value or a shared pointer, so callers work on a snapshot that later
 * changes do not touch.
 */
#include "feed/feed_state.hpp"

namespace mrv::feed {

std::optional<std::string> land_description(const FeedState& state) {
    SharedLand land;
    {
        auto held = state.land_lock.read();
        land = state.land;
    }
    // The text is copied outside the lock: the reference keeps the index alive.
    if (!land) return std::nullopt;
    return land->source();
}

std::optional<std::string> land_from(const FeedState& state) {
    LandOrigin origin = LandOrigin::none;
    {
        auto held = state.land_lock.read();
        // The origin counts only while an index is loaded, and both are read under one lock so
        // that they match.
        origin = state.land ? state.land_origin : LandOrigin::none;
    }
    switch (origin) {
        case LandOrigin::packaged: return "packaged";
        case LandOrigin::downloaded: return "downloaded";
        case LandOrigin::configured: return "configured";
        case LandOrigin::none: break;
    }
    return std::nullopt;
}

SharedLand land_index(const FeedState& state) {
    auto held = state.land_lock.read();
    return state.land;
}

FetchPlan current_plan(const FeedState& state) {
    auto held = state.plan_lock.read();
    return state.plan;
}

fetch::LeadList plan_gfs_leads(const FeedState& state) {
    auto held = state.plan_lock.read();
    return state.plan.gfs_leads;
}

void forget_runs(const FeedState& state, const RunPick& pick) {
    // Calling an empty std::function throws, so having no keeper is tested first and does nothing.
    if (state.kept_runs.forget) state.kept_runs.forget(pick);
}

void drop_unused_runs(const FeedState& state) {
    if (state.kept_runs.drop_unused) state.kept_runs.drop_unused();
}

}  // namespace mrv::feed
