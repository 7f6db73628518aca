#pragma once
// One pass of the fetch loop over one model: the newest cycle the mirrors have published, its
// wind (for GFS the hours wanted soonest first, and the run the game still sails), the status
// of how far it has come, its display fields, and the run made usable.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "feed/feed_state.hpp"
#include "feed/fetch_plan.hpp"
#include "feed/pass_failures.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/cycle.hpp"
#include "fetch/mirror_fetch.hpp"
#include "fetch/model.hpp"
#include "fetch/plan.hpp"
#include "fetch/run_units.hpp"
#include "fetch/task.hpp"

namespace mrv::feed {

// The fetch loop's entry: runs on the loop's TransferLoop. Success also when no published cycle
// was found (then only the model's lastCheck changed).
fetch::Task<Result<void>> fetch_pass(FeedState& state, const FetchLoopConfig& config, const FetchPlan& plan,
                                     const fetch::Model& model, const fetch::FetchClient& client,
                                     fetch::Catalogue& catalogue, bool quick);

// One download of the pass, shown as the model's pass progress; it stops within about a second
// of the model leaving the plan, with "{model} is no longer fetched: its download stopped".
// `what` is "wind" or "display". Each message or unit that fails goes into `failures`, when
// given, as it fails.
fetch::Task<Result<fetch::StepOutcome>> download_unless_dropped(std::vector<fetch::Unit> units, std::string_view what,
                                                                const fetch::Model& model, fetch::Cycle cycle,
                                                                FeedState& state, const FetchLoopConfig& config,
                                                                const fetch::FetchClient& client,
                                                                fetch::Catalogue& catalogue,
                                                                PassFailures* failures = nullptr);

struct RunBeforeWindow {
    fetch::Cycle cycle;  // the GFS cycle before the newest
    std::uint32_t hours = 0;  // the last lead hour the game sails it to

    friend bool operator==(const RunBeforeWindow&, const RunBeforeWindow&) = default;
};

// While the game still sails the run before the newest (until the newest is blended in, 3 h
// after its game delay), that run and how far it must reach; none with fewer than two runs kept.
std::optional<RunBeforeWindow> run_before_window(fetch::Cycle newest, Instant now, std::chrono::nanoseconds game_delay,
                                                 std::uint64_t runs_kept);

// Whether the newest cycle is new enough to the store to be loaded in steps: no later run is
// stored, and this cycle's run, when stored, stops before 48 h.
bool needs_first_hours(FeedState& state, fetch::Cycle cycle);

}  // namespace mrv::feed
