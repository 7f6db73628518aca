/*
 * Applies a settings change to the plan the fetch loop works from. update_fetch_plan parses all
 * input before touching anything, then compares the old plan with the new and replaces it under
 * one write lock. After the lock is released it brings the models' status in line and, if
 * something changed, wakes the loop. Removed models move to a separate list in the plan, so that
 * their data can still be deleted later.
 */
#include "feed/fetch_plan_update.hpp"

#include <algorithm>

#include <fmt/ranges.h>

#include "base/log.hpp"
#include "fetch/lead_list.hpp"

namespace mrv::feed {
namespace {

// Compares ids, not pointers.
bool holds(const std::vector<const fetch::Model*>& list, const fetch::Model* model) {
    return std::ranges::any_of(list, [&](const fetch::Model* m) { return m->id == model->id; });
}

Result<std::vector<const fetch::Model*>> new_model_list(const std::vector<std::string>& ids) {
    // GFS is put in before the ids are read, so it cannot be removed by leaving it out: ids x,
    // gfs, x give gfs, x.
    std::vector<const fetch::Model*> list{&fetch::gfs_model()};
    for (const std::string& id : ids) {
        const fetch::Model* model = fetch::model_by_id(id);
        if (!model) return fail("unknown model {}", id);
        if (!holds(list, model)) list.push_back(model);
    }
    return list;
}

}  // namespace

nlohmann::ordered_json settings_applied_json(const SettingsApplied& applied) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["added"] = applied.added;
    j["removed"] = applied.removed;
    j["steps"] = applied.steps;
    j["keepDays"] = applied.keep_days;
    return j;
}

std::uint64_t planned_lead_count(const fetch::Model& model, const fetch::LeadList& gfs_leads) {
    if (model.id == fetch::gfs_model().id) return gfs_leads.size();
    if (model.fetch_hours.empty()) return 0;
    // The first cycle hour stands in for them all until a cycle is known; fetch_pass then sets the
    // count of the actual cycle.
    return model.lead_hours(model.fetch_hours.front()).size();
}

Result<SettingsApplied> update_fetch_plan(FeedState& state, const std::vector<std::string>& models,
                                          std::string_view gfs_leads, std::uint32_t keep_days) {
    auto leads = fetch::parse_leads(gfs_leads);
    if (!leads) return fail(std::move(leads.error()));
    auto list = new_model_list(models);
    if (!list) return fail(std::move(list.error()));
    // Comes after the parsing, so bad input is refused even with fetching off.
    if (!state.fetching) return SettingsApplied{};

    SettingsApplied applied;
    std::vector<const fetch::Model*> removed;
    {
        // Comparison and replacement share one lock, so the differences are taken against the very
        // plan that is replaced and no reader sees half of each.
        auto held = state.plan_lock.write();
        FetchPlan& plan = state.plan;
        for (const fetch::Model* m : *list) {
            if (!holds(plan.models, m)) applied.added.emplace_back(m->id);
        }
        for (const fetch::Model* m : plan.models) {
            if (!holds(*list, m)) removed.push_back(m);
        }
        applied.steps = plan.gfs_leads != *leads;
        applied.keep_days = plan.keep_days != keep_days;
        // A model put back before its data went is not deleted.
        std::erase_if(plan.dropped_models, [&](const fetch::Model* m) { return holds(*list, m); });
        // No model ends up here twice: whatever is in the new list was just erased from this one,
        // so a model being removed now was not in it.
        plan.dropped_models.insert(plan.dropped_models.end(), removed.begin(), removed.end());
        plan.models = *list;
        plan.gfs_leads = *leads;
        plan.keep_days = keep_days;
    }
    for (const fetch::Model* m : removed) applied.removed.emplace_back(m->id);

    for (const fetch::Model* m : *list) {
        const std::uint64_t expected = planned_lead_count(*m, *leads);
        update_model_status(state.fetch_status, m->id, [&](ModelStatus& s) {
            s.enabled = true;
            s.expected = expected;
        });
    }
    for (const fetch::Model* m : removed) {
        update_model_status(state.fetch_status, m->id, [](ModelStatus& s) {
            s.enabled = false;
            // Clears the progress shown for a model that is no longer fetched.
            s.pass.reset();
        });
    }
    if (!applied.added.empty() || !applied.removed.empty() || applied.steps || applied.keep_days) {
        logger("mrv_api")->info("the fetch loop's plan changed added={} removed={} steps={} keep_days={}",
                                fmt::join(applied.added, ","), fmt::join(applied.removed, ","), leads->size(),
                                keep_days);
        // Signalled after the new plan is in place and the lock released, so the woken loop finds
        // the new plan. A mere change of order is stored without a signal.
        state.wake.signal();
    }
    return applied;
}

}  // namespace mrv::feed
