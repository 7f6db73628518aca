/*
 * Prunes the archive in two separate ways. keep_archive turns the plan's days into a cutoff and
 * prunes each known model before it, while drop_unfetched_models empties the plan's list of
 * dropped models and clears out those still absent from the plan. Both delete through
 * fetch::prune_before, log a failure and carry on with the next model.
 */
#include "feed/archive_keeping.hpp"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "fetch/archive.hpp"

namespace mrv::feed {
namespace {

using std::chrono::sys_seconds;

constexpr std::chrono::seconds kDay{86400};

double whole_mb(std::uint64_t bytes) { return std::round(static_cast<double>(bytes) / 1e6); }

// Reads a fresh copy of the plan, so a model put back while earlier ones were being deleted is
// seen.
bool in_plan(const FeedState& state, const fetch::Model& model) {
    const FetchPlan plan = current_plan(state);
    for (const fetch::Model* m : plan.models) {
        if (m->id == model.id) return true;
    }
    return false;
}

// Relies on the store keeping its runs oldest first. The lock covers this read only, not the
// pruning that follows.
std::optional<sys_seconds> oldest_gfs_run(FeedState& state) {
    auto held = state.runs_lock.read();
    if (state.runs.runs().empty()) return std::nullopt;
    return state.runs.runs().front()->cycle;
}

// filesystem::remove takes a folder only when it is empty, so one with files left in it stays and
// the error is dropped. Products go first, since the model's folder holds them.
void remove_empty_folders(const std::filesystem::path& data_dir, const fetch::Model& model) {
    const std::filesystem::path model_dir = data_dir / "archive" / std::string(model.id);
    std::error_code ignored;
    for (const std::string_view product : model.products)
        std::filesystem::remove(model_dir / std::string(product), ignored);
    std::filesystem::remove(model_dir, ignored);
}

}  // namespace

std::optional<sys_seconds> keep_cutoff(sys_seconds now, std::uint32_t keep_days) {
    const sys_seconds earliest = std::chrono::sys_days(std::chrono::year::min() / std::chrono::January / 1);
    const auto room = now - earliest;
    // Checked in whole days before subtracting, so the result cannot pass the calendar's first
    // date. Ten days give now less 864 000 seconds; 20 million days exceed the roughly 12.7
    // million available today and give none.
    if (room < std::chrono::seconds::zero() || room / kDay < std::int64_t{keep_days}) return std::nullopt;
    return now - keep_days * kDay;
}

void keep_archive(FeedState& state, fetch::Catalogue& catalogue, const FetchPlan& plan) {
    if (plan.keep_days == 0) return;
    const auto cutoff = keep_cutoff(state.clock.now_seconds(), plan.keep_days);
    if (!cutoff) return;
    const auto log = logger("mrv_api::fetch");
    for (const fetch::Model& model : fetch::models()) {
        // For GFS this only ever moves back: with a cutoff on the 10th and the oldest run in
        // memory from the 8th, pruning stops at the 8th.
        sys_seconds before = *cutoff;
        if (model.id == fetch::gfs_model().id) {
            if (plan.keep_gfs) continue;
            // No cycle from the oldest run in memory on is let go, however old.
            if (const auto oldest = oldest_gfs_run(state)) before = std::min(before, *oldest);
        }
        auto counts = fetch::prune_before(state.data_dir, catalogue, model, before);
        if (!counts) {
            log->warn("keeping the archive to its days model={} error={}", model.id, counts.error().chain());
            continue;
        }
        if (counts->cycles == 0) continue;
        log->info("older cycles let go model={} cycles={} messages={} mb={:.0f} keep_days={}", model.id, counts->cycles,
                  counts->messages, whole_mb(counts->bytes), plan.keep_days);
    }
}

void drop_unfetched_models(FeedState& state, fetch::Catalogue& catalogue) {
    std::vector<const fetch::Model*> taken;
    {
        auto held = state.plan_lock.write();
        // The swap empties the shared list under the write lock, so each entry is taken once and
        // the slow deletions run unlocked.
        taken.swap(state.plan.dropped_models);
    }
    const auto log = logger("mrv_api::fetch");
    for (const fetch::Model* model : taken) {
        if (model->id == fetch::gfs_model().id) continue;
        if (in_plan(state, *model)) continue;
        {
            // A day past now, so that cycles stamped slightly ahead go too. Cached runs are
            // forgotten before their files are deleted.
            const sys_seconds horizon = state.clock.now_seconds() + kDay;
            forget_runs(state, [&](const wind::Run& run) { return run.model == model->id && run.cycle < horizon; });
        }
        const sys_seconds before = state.clock.now_seconds() + kDay;
        auto counts = fetch::prune_before(state.data_dir, catalogue, *model, before);
        if (counts) {
            log->info("a model no longer fetched: its runs deleted model={} cycles={} mb={:.0f}", model->id,
                      counts->cycles, whole_mb(counts->bytes));
        } else {
            log->warn("deleting a model no longer fetched model={} error={}", model->id, counts.error().chain());
        }
        remove_empty_folders(state.data_dir, *model);
        {
            auto held = state.fetch_status.lock.lock();
            state.fetch_status.entries.erase(model->id);
        }
    }
}

}  // namespace mrv::feed
