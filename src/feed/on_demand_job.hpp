#pragma once
// One on-demand job on the worker's thread: the model's display fields at a cycle and some
// leads, planned against the catalogue, downloaded and catalogued, with a summary event.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string_view>

#include "base/error.hpp"
#include "feed/on_demand_queue.hpp"
#include "feed/on_demand_shared.hpp"
#include "feed/utc_clock.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/mirror_fetch.hpp"
#include "fetch/transfer_loop.hpp"

namespace mrv::feed {

inline constexpr std::uint64_t kShownJobUnits = 3;
inline constexpr std::uint32_t kOnDemandAttempts = 2;
inline constexpr std::chrono::seconds kOnDemandRequestTimeout{30};

// What the worker's thread owns across jobs.
struct OnDemandRunner {
    std::filesystem::path data_dir;
    fetch::Catalogue& catalogue;
    fetch::TransferLoop& loop;
    const OnDemandSources& sources;
    std::uint64_t workers = 1;
    UtcClock clock;
    CurrentJob& current_job;
    // One client per model, made at its first job with something to fetch.
    std::map<std::string_view, fetch::FetchClient> clients;
};

// Runs one job to its end. An error when the plan, the catalogue or the client fails, or when
// every message tried failed and none was fetched ("{} message(s) failed").
Result<void> run_on_demand_job(OnDemandRunner& runner, const OnDemandJob& job);

}  // namespace mrv::feed
