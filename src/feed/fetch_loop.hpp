#pragma once
// The fetch loop: on a thread of its own, each turn lets go of the models taken out of the plan,
// runs one pass for each planned model, keeps the archive to its days and forgets the other
// models' runs nobody used for half an hour; between turns it waits, filling the wait with quick
// GFS passes while GFS publishes a cycle. A plan change wakes it at once.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/error.hpp"
#include "feed/feed_state.hpp"
#include "feed/fetch_plan.hpp"
#include "feed/wait_or_wake.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/mirror_fetch.hpp"
#include "fetch/model.hpp"
#include "fetch/task.hpp"

namespace mrv::feed {

using LoopClock = std::chrono::steady_clock;

// What the loop reads of time, how it waits, builds a model's client and runs a pass: the real
// ones by default; tests give their own.
struct FetchLoopHooks {
    std::function<LoopClock::time_point()> now;
    std::function<fetch::Task<WaitEnd>(FeedState&, std::chrono::nanoseconds)> wait;
    std::function<Result<fetch::FetchClient>(const FetchLoopConfig&, const fetch::Model&)> build_client;
    std::function<fetch::Task<Result<void>>(FeedState&, const FetchLoopConfig&, const FetchPlan&, const fetch::Model&,
                                            const fetch::FetchClient&, fetch::Catalogue&, bool quick)>
        pass;
};

FetchLoopHooks real_loop_hooks();

// Starts the race-list task (when the race list has an address) and the land index download
// whether or not fetching is on; then, with a configuration, marks the planned models enabled
// with their expected leads and starts the detached thread "fetch". Returns once it is started.
Result<void> start_fetch_loop(const std::shared_ptr<FeedState>& state, std::optional<FetchLoopConfig> config);

// The body of the thread "fetch": the loop on a runtime of its own, to its end.
void run_fetch_thread(const FetchLoopConfig& config, const std::shared_ptr<FeedState>& state);

// Opens the loop's own catalogue connection and turns for ever; ends only when that connection
// cannot be opened (the error then also stands as every planned model's last error).
fetch::Task<Result<void>> fetch_loop_task(const FetchLoopConfig& config, std::shared_ptr<FeedState> state,
                                          FetchLoopHooks hooks = real_loop_hooks());

// The start event, logged once the loop has its catalogue.
void log_fetch_loop_start(const FetchLoopConfig& config, const FetchPlan& plan);

// What the loop keeps while it runs: its catalogue connection, one client a model, built on
// first use and kept, and when the next turn is due.
class FetchLoop {
public:
    FetchLoop(FetchLoopConfig config, std::shared_ptr<FeedState> state, fetch::Catalogue catalogue,
              FetchLoopHooks hooks = real_loop_hooks());

    // One turn; sets when the next is due.
    fetch::Task<std::monostate> turn();
    // Until the next turn is due or a wake signal, with quick GFS passes while GFS publishes.
    fetch::Task<std::monostate> wait();

    // The model's kept client, built on first use; none (and the model's last error set) when
    // it cannot be built, to be tried again next time.
    const fetch::FetchClient* model_client(const fetch::Model& model);
    // A pass of the model to its end; its failure is logged and kept as the model's last error.
    fetch::Task<std::monostate> run_model_pass(const FetchPlan& plan, const fetch::Model& model,
                                               const fetch::FetchClient& client, bool quick);

    [[nodiscard]] LoopClock::time_point next_turn_at() const { return next_turn_at_; }

private:
    void drop_unused_other_runs();

    FetchLoopConfig config_;
    std::shared_ptr<FeedState> state_;
    fetch::Catalogue catalogue_;
    FetchLoopHooks hooks_;
    std::map<std::string, fetch::FetchClient, std::less<>> clients_;
    LoopClock::time_point next_turn_at_{};
};

}  // namespace mrv::feed
