/*
 * Starts the feed's background work and runs the fetch loop on its own detached thread.
 * start_fetch_loop starts the land index task and, when an address is set, the race list task,
 * marks the planned models enabled with their expected lead counts, and only then creates the
 * thread. That thread builds its transfer loop, opens the catalogue and alternates one turn and
 * one wait without end. If the catalogue cannot be opened, the task writes the error into the
 * status of each planned model and finishes.
 */
#include <pthread.h>

#include <system_error>
#include <thread>
#include <utility>

#include <fmt/ranges.h>

#include "base/fatal.hpp"
#include "base/log.hpp"
#include "feed/fetch_loop.hpp"
#include "feed/fetch_plan_update.hpp"
#include "feed/fetch_status.hpp"
#include "feed/land_index_task.hpp"
#include "feed/race_list_task.hpp"
#include "fetch/transfer_loop.hpp"

namespace mrv::feed {
namespace {

// One text a mirror: its name, or the address of one the user gave as a URL.
std::string mirror_texts(const std::vector<fetch::Mirror>& mirrors) {
    // The views borrow their text from `mirrors`, so they must be joined before this function
    // returns.
    std::vector<std::string_view> out;
    out.reserve(mirrors.size());
    for (const fetch::Mirror& m : mirrors) out.push_back(m.name == "local" ? m.base : m.name);
    return fmt::format("{}", fmt::join(out, ","));
}

}  // namespace

void log_fetch_loop_start(const FetchLoopConfig& config, const FetchPlan& plan) {
    std::vector<std::string_view> ids;
    ids.reserve(plan.models.size());
    for (const fetch::Model* m : plan.models) ids.push_back(m->id);
    logger("mrv_api::fetch")
        ->info(
            "fetch loop: each model's newest cycle, a GFS run loaded as its leads come in models={} gfs_leads={} "
            "every_s={} gfs_every_publishing_s={} gfs_mirrors={} keep_days={} keep_gfs={}",
            fmt::join(ids, ","), plan.gfs_leads.size(), config.every.count(), config.gfs_every_publishing.count(),
            mirror_texts(config.gfs_mirrors), plan.keep_days, plan.keep_gfs);
}

Result<void> start_fetch_loop(const std::shared_ptr<FeedState>& state, std::optional<FetchLoopConfig> config) {
    if (state->races.address) start_race_list_task(state);
    land_index_task(state);
    // Without a config nothing is fetched, but the tasks started above run all the same.
    if (!config) return {};
    const FetchPlan plan = current_plan(*state);
    for (const fetch::Model* model : plan.models) {
        const std::uint64_t expected = planned_lead_count(*model, plan.gfs_leads);
        update_model_status(state->fetch_status, model->id, [&](ModelStatus& s) {
            s.enabled = true;
            s.expected = expected;
        });
    }
    try {
        // The detached thread outlives this call, so it owns the config and a share of the state;
        // the references passed on to the loop stay valid as long as the thread runs.
        std::thread([config = std::move(*config), state] {
            pthread_setname_np(pthread_self(), "fetch");
            run_fetch_thread(config, state);
        }).detach();
    } catch (const std::system_error& e) {
        return fail(Error(e.what()).context("starting the fetch loop"));
    }
    return {};
}

void run_fetch_thread(const FetchLoopConfig& config, const std::shared_ptr<FeedState>& state) {
    std::optional<fetch::TransferLoop> runtime;
    try {
        // The optional lets the runtime be built inside the try and still be used after it.
        runtime.emplace();
    } catch (const std::system_error&) {
        fatal("the fetch loop's runtime");
    }
    (void)runtime->run(fetch_loop_task(config, state));
}

fetch::Task<Result<void>> fetch_loop_task(const FetchLoopConfig& config, std::shared_ptr<FeedState> state,
                                          FetchLoopHooks hooks) {
    auto catalogue = fetch::Catalogue::open(fetch::catalogue_path(state->data_dir));
    if (!catalogue) {
        // The text is taken here because the error itself is moved into the return value below.
        const std::string text = catalogue.error().chain();
        logger("mrv_api::fetch")->warn("the fetch loop cannot start error={}", text);
        for (const fetch::Model* model : current_plan(*state).models) {
            update_model_status(state->fetch_status, model->id, [&](ModelStatus& s) { s.last_error = text; });
        }
        co_return fail(std::move(catalogue.error()));
    }
    log_fetch_loop_start(config, current_plan(*state));
    FetchLoop loop(config, state, std::move(*catalogue), std::move(hooks));
    for (;;) {
        co_await loop.turn();
        co_await loop.wait();
    }
}

}  // namespace mrv::feed
