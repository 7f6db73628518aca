/*
 * Turns one job into downloads: it plans the model's display variables for the job's cycle and
 * leads, asks which units need fetching, and runs those on the worker's transfer loop until they
 * end. Clients are kept in the runner from job to job, so the function belongs to the one thread
 * that owns the runner. The progress slot is the part read by other threads, and it is written
 * under its lock. The slot is filled here but emptied by the worker loop after the job returns.
 */
#include "feed/on_demand_job.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <fmt/ranges.h>

#include "base/log.hpp"
#include "fetch/plan.hpp"
#include "fetch/run_units.hpp"

namespace mrv::feed {
namespace {

std::vector<fetch::Mirror> job_mirrors(const OnDemandSources& sources, const fetch::Model& model) {
    if (model.id == fetch::gfs_model().id) return sources.gfs_mirrors;
    return fetch::model_mirrors(model, sources.mirror_overrides);
}

// The pointer leads into the runner's map and stays valid when later models are added, because
// std::map does not move its nodes. A build that fails stores nothing, so the next job for that
// model tries again. The key is a view of the model's id, whose text must outlive the runner.
Result<const fetch::FetchClient*> client_of(OnDemandRunner& runner, const fetch::Model& model) {
    if (const auto found = runner.clients.find(model.id); found != runner.clients.end()) return &found->second;
    auto client =
        fetch::FetchClient::build(job_mirrors(runner.sources, model), kOnDemandAttempts, kOnDemandRequestTimeout);
    if (!client) return fail(std::move(client.error()));
    return &runner.clients.emplace(model.id, std::move(*client)).first->second;
}

// Each lead once, first appearance first: two units of one file would write it twice at once.
std::vector<std::uint32_t> distinct_leads(const std::vector<std::uint32_t>& leads) {
    std::vector<std::uint32_t> out;
    // Leads {6, 3, 6} give {6, 3}.
    for (const std::uint32_t lead : leads) {
        if (std::ranges::find(out, lead) == out.end()) out.push_back(lead);
    }
    return out;
}

void set_current(CurrentJob& current, std::optional<PassProgress> pass) {
    auto held = current.lock.lock();
    current.pass = std::move(pass);
}

}  // namespace

Result<void> run_on_demand_job(OnDemandRunner& runner, const OnDemandJob& job) {
    const fetch::Model& model = *job.model;
    // The job must carry a non-null model with at least one product; the first product is the one
    // planned.
    auto plan = fetch::new_plan(model, std::string(model.products.front()), {job.cycle}, distinct_leads(job.leads),
                                fetch::display_variables(model));
    if (!plan) return fail(std::move(plan.error()));
    auto selection = fetch::units_to_fetch(*plan, runner.data_dir, runner.catalogue);
    if (!selection) return fail(std::move(selection.error()));
    // Nothing to fetch counts as success and returns before a client is built, progress is shown
    // or a summary is logged.
    if (selection->units.empty()) return {};

    auto client = client_of(runner, model);
    if (!client) return fail(std::move(client.error()));

    // The steady clock measures the duration, so a change of the system time cannot distort it;
    // the runner's clock dates the start that is shown.
    const auto began = std::chrono::steady_clock::now();
    const Instant since = runner.clock.now();
    const std::uint64_t total = selection->units.size();
    const bool shown = total >= kShownJobUnits;
    const PassProgress start{.model = model.id,
                             .cycle = job.cycle,
                             .what = "display",
                             .done = 0,
                             .total = total,
                             .bytes = 0,
                             .since = since,
                             .hours = std::nullopt,
                             .to_hours = std::nullopt};
    if (shown) set_current(runner.current_job, start);
    fetch::StepProgress progress;
    if (shown) {
        // Each report begins from a copy of the starting state, so the model, cycle and start time
        // stay fixed while the three counters change.
        progress = [&runner, start](std::uint64_t done, std::uint64_t of, std::uint64_t bytes) {
            PassProgress pass = start;
            pass.done = done;
            pass.total = of;
            pass.bytes = bytes;
            set_current(runner.current_job, pass);
        };
    }
    // The units are moved away here, which is why their number was read into total beforehand.
    auto step = runner.loop.run(fetch::run_units(std::move(selection->units), **client, runner.data_dir,
                                                 runner.catalogue, runner.workers, std::move(progress)));
    if (!step) return fail(std::move(step.error()));

    const std::chrono::duration<double> secs = std::chrono::steady_clock::now() - began;
    logger("mrv_api::ondemand")
        ->info(
            "the fields for display on demand model={} cycle={} leads=[{}] fetched={} failed={} mb={:.1f} secs={:.1f}",
            model.id, fetch::cycle_text(job.cycle), fmt::join(job.leads, ", "), step->fetched, step->failed,
            static_cast<double>(step->bytes) / 1e6, secs.count());
    // One fetched message is enough for success: 5 failed and 3 fetched returns no error, while 3
    // failed and 0 fetched does. The worker holds leads back on an error, so a partly failed job
    // can be asked for again at once.
    if (step->failed > 0 && step->fetched == 0) return fail("{} message(s) failed", step->failed);
    return {};
}

}  // namespace mrv::feed
