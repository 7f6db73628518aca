/*
 * Downloads the units of one pass while keeping the model's status up to date, and gives up when
 * the model leaves the fetch plan. The starting progress is published first, then the fetch step
 * reports through callbacks for progress, for failures and for whether to go on. The pass is left
 * in the status at the end; clearing it is the work of PassGuard.
 */
#include <algorithm>

#include "feed/fetch_pass.hpp"
#include "feed/fetch_status.hpp"

namespace mrv::feed {
namespace {

// The last entry of the list is taken as it stands, so the result depends on the order of the
// leads. GFS leads come from the feed state, those of other models from the cycle alone.
std::optional<std::uint32_t> last_planned_lead(const FeedState& state, const fetch::Model& model, fetch::Cycle cycle) {
    fetch::LeadList leads;
    if (model.id == fetch::gfs_model().id) {
        leads = plan_gfs_leads(state);
    } else {
        leads = fetch::cycle_lead_hours(model, cycle);
    }
    if (leads.empty()) return std::nullopt;
    return leads.back();
}

// The plan is worked out afresh on each call, so a change made during the download is noticed.
bool still_planned(const FeedState& state, std::string_view id) {
    const FetchPlan plan = current_plan(state);
    return std::ranges::any_of(plan.models, [&](const fetch::Model* m) { return m->id == id; });
}

}  // namespace

// The references and the failures pointer are used across the wait, so what they refer to must
// live until the task has finished.
fetch::Task<Result<fetch::StepOutcome>> download_unless_dropped(std::vector<fetch::Unit> units, std::string_view what,
                                                                const fetch::Model& model, fetch::Cycle cycle,
                                                                FeedState& state, const FetchLoopConfig& config,
                                                                const fetch::FetchClient& client,
                                                                fetch::Catalogue& catalogue, PassFailures* failures) {
    const Instant since = state.clock.now();
    const std::uint64_t total = units.size();
    const bool wind = what == "wind";
    std::optional<std::uint32_t> to_hours;
    std::optional<std::uint32_t> hours;
    // Lead hours are shown for wind passes; for other kinds both stay empty.
    if (wind) {
        to_hours = last_planned_lead(state, model, cycle);
        hours = last_complete_lead(catalogue, model, cycle);
    }
    const PassProgress start{model.id, cycle, what, 0, total, 0, since, hours, to_hours};
    update_model_status(state.fetch_status, model.id, [&](ModelStatus& s) { s.pass = start; });

    auto progress = pass_progress_action(state.fetch_status, model, cycle, what, since, to_hours, wind, catalogue);
    fetch::StepFailure failed;
    // Without a collector the callback stays empty.
    if (failures) {
        failed = [failures](const fetch::FileKey& key, std::string_view variable, const Error& error) {
            failures->add(key, variable, error);
        };
    }
    auto result = co_await fetch::fetch_step(
        std::move(units), client, state.data_dir, catalogue, config.workers, std::move(progress),
        [&state, id = model.id] { return still_planned(state, id); }, std::move(failed));
    if (!result) co_return fail(std::move(result.error()));
    // A cancelled step becomes an error, so the caller cannot take a half-done pass for a finished
    // one.
    if (std::holds_alternative<fetch::Cancelled>(*result)) {
        co_return fail("{} is no longer fetched: its download stopped", model.id);
    }
    co_return std::get<fetch::StepOutcome>(std::move(*result));
}

}  // namespace mrv::feed
