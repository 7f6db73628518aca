/*
 * Drives the fetching as alternating calls of turn and wait on one FetchLoop. A turn runs a full
 * pass for each planned model and sets next_turn_at_; wait then sleeps towards that time, fitting
 * in quick GFS passes. Clients are shared by both through model_client, and time, waiting and
 * passes go through the hooks. Failures end up in the model's status instead of stopping the loop.
 */
#include "feed/fetch_loop.hpp"

#include <algorithm>
#include <utility>

#include "base/log.hpp"
#include "feed/archive_keeping.hpp"
#include "feed/fetch_pass.hpp"
#include "feed/fetch_status.hpp"
#include "feed/gfs_publishing.hpp"
#include "feed/model_client.hpp"

namespace mrv::feed {
namespace {

using std::chrono::nanoseconds;

// Far beyond any sensible setting, and far inside what the monotonic clock can add.
constexpr std::chrono::seconds kLongestWait = std::chrono::hours(24 * 365 * 100);

// The limit is applied while the count is still unsigned, so a huge setting becomes 100 years
// instead of turning negative in the cast.
nanoseconds loop_duration(fetch::WholeSeconds d) {
    const std::uint64_t limit = static_cast<std::uint64_t>(kLongestWait.count());
    return std::chrono::seconds(static_cast<std::int64_t>(std::min(d.count(), limit)));
}

bool plans(const FetchPlan& plan, const fetch::Model& model) {
    return std::ranges::any_of(plan.models, [&](const fetch::Model* m) { return m->id == model.id; });
}

}  // namespace

FetchLoopHooks real_loop_hooks() {
    return FetchLoopHooks{
        .now = [] { return LoopClock::now(); },
        .wait = wait_or_wake,
        .build_client = build_model_client,
        .pass = fetch_pass,
    };
}

FetchLoop::FetchLoop(FetchLoopConfig config, std::shared_ptr<FeedState> state, fetch::Catalogue catalogue,
                     FetchLoopHooks hooks)
    : config_(std::move(config)),
      state_(std::move(state)),
      catalogue_(std::move(catalogue)),
      hooks_(std::move(hooks)),
      next_turn_at_(hooks_.now()) {}

// The pointer stays valid as long as the loop: a std::map does not move its entries on insertion,
// and nothing erases them. A failed build is not stored, which is why the next call tries again.
const fetch::FetchClient* FetchLoop::model_client(const fetch::Model& model) {
    if (auto it = clients_.find(model.id); it != clients_.end()) return &it->second;
    auto built = hooks_.build_client(config_, model);
    if (!built) {
        update_model_status(state_->fetch_status, model.id,
                            [&](ModelStatus& s) { s.last_error = built.error().chain(); });
        return nullptr;
    }
    return &clients_.emplace(std::string(model.id), std::move(*built)).first->second;
}

// The plan, model and client are held by reference across the suspension, so the caller must keep
// them alive until this task ends.
fetch::Task<std::monostate> FetchLoop::run_model_pass(const FetchPlan& plan, const fetch::Model& model,
                                                      const fetch::FetchClient& client, bool quick) {
    auto done = co_await hooks_.pass(*state_, config_, plan, model, client, catalogue_, quick);
    if (!done) {
        const std::string text = done.error().chain();
        logger("mrv_api::fetch")->warn("fetch loop model={} error={}", model.id, text);
        update_model_status(state_->fetch_status, model.id, [&](ModelStatus& s) { s.last_error = text; });
    }
    co_return std::monostate{};
}

fetch::Task<std::monostate> FetchLoop::turn() {
    drop_unfetched_models(*state_, catalogue_);
    const FetchPlan plan = current_plan(*state_);
    for (const fetch::Model* model : plan.models) {
        // A model taken out of the plan since the turn began waits for its deletion instead.
        if (!plans(current_plan(*state_), *model)) continue;
        const fetch::FetchClient* client = model_client(*model);
        if (!client) continue;
        co_await run_model_pass(plan, *model, *client, false);
        // A pass can be long, so models dropped meanwhile are deleted now, including the one just
        // fetched, along with what its pass stored.
        drop_unfetched_models(*state_, catalogue_);
    }
    keep_archive(*state_, catalogue_, current_plan(*state_));
    drop_unused_other_runs();
    // Counted from the end of the turn: with an interval of 3600 seconds, a turn that took 600
    // puts the next one 4200 after its start.
    next_turn_at_ = hooks_.now() + loop_duration(config_.every);
    co_return std::monostate{};
}

fetch::Task<std::monostate> FetchLoop::wait() {
    const nanoseconds pause = loop_duration(config_.gfs_every_publishing);
    const auto left = [this] { return std::max(nanoseconds(0), nanoseconds(next_turn_at_ - hooks_.now())); };
    // With 3600 seconds left, a pause of 600 and quick passes of 100, the time left goes 2900,
    // 2200, 1500, 800, 100; the pause no longer fits, so the last 100 are waited in one go.
    // Publishing is asked again each round, and a pass that overruns leaves zero, not a negative
    // wait.
    for (;;) {
        const bool publishing = gfs_publishing(*state_, config_);
        const nanoseconds remaining = left();
        if (!publishing || pause <= nanoseconds(0) || pause >= remaining) {
            co_await hooks_.wait(*state_, remaining);
            co_return std::monostate{};
        }
        // A wake skips the quick pass and returns early, leaving next_turn_at_ as it was.
        if (co_await hooks_.wait(*state_, pause) == WaitEnd::woken) co_return std::monostate{};
        const FetchPlan plan = current_plan(*state_);
        const fetch::Model& gfs = fetch::gfs_model();
        const fetch::FetchClient* client = model_client(gfs);
        if (!client) {
            // No quick pass without a client: what is left of the wait is waited plainly.
            co_await hooks_.wait(*state_, left());
            co_return std::monostate{};
        }
        co_await run_model_pass(plan, gfs, *client, true);
    }
}

void FetchLoop::drop_unused_other_runs() { drop_unused_runs(*state_); }

}  // namespace mrv::feed
