#pragma once
// The worker that fetches display fields on demand, on a thread "on-demand" of its own with its
// own transfer loop, catalogue connection and download clients. Callers queue jobs (a model, a
// cycle, leads); the worker runs them one at a time, in order. The leads of a failed job are
// held back for two minutes; a job of three units or more shows as a pass in progress.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "base/named_lock.hpp"
#include "feed/fetch_status.hpp"
#include "feed/on_demand.hpp"
#include "feed/on_demand_queue.hpp"
#include "feed/on_demand_shared.hpp"
#include "feed/utc_clock.hpp"
#include "fetch/cycle.hpp"
#include "fetch/model.hpp"

namespace mrv::feed {

inline constexpr std::chrono::seconds kOnDemandWait{60};
inline constexpr std::chrono::seconds kOnDemandHoldBack{120};

using MonotonicTime = std::chrono::steady_clock::time_point;

struct FailedLeadKey {
    std::string_view model;  // the model's static id
    fetch::Cycle cycle;
    std::uint32_t lead = 0;
    friend bool operator==(const FailedLeadKey&, const FailedLeadKey&) = default;
};

// Seeded at random once per map, so that no caller can aim at one bucket.
struct FailedLeadHash {
    std::size_t seed;
    FailedLeadHash();
    std::size_t operator()(const FailedLeadKey& key) const;
};

struct FailedLeads {
    NamedMutex lock{"on-demand lock"};
    std::unordered_map<FailedLeadKey, MonotonicTime, FailedLeadHash> since;
};

class OnDemandWorker {
public:
    OnDemandWorker(std::shared_ptr<FailedLeads> failed_leads, std::shared_ptr<CurrentJob> current_job,
                   std::shared_ptr<JobQueue> jobs);
    // Closes the queue's sending end and waits for the thread, which ends once it has taken what
    // is queued: a thread left running could still log while the process takes its logging down.
    ~OnDemandWorker();
    OnDemandWorker(const OnDemandWorker&) = delete;
    OnDemandWorker& operator=(const OnDemandWorker&) = delete;

    std::shared_ptr<FailedLeads> failed_leads;
    std::shared_ptr<CurrentJob> current_job;
    std::shared_ptr<JobQueue> jobs;
    // How long await_on_demand waits; tests shorten it.
    std::chrono::milliseconds wait_limit = kOnDemandWait;
    std::thread thread;  // "on-demand"
};

// Starts the thread "on-demand"; its catalogue is opened there, and a catalogue that does not
// open ends the worker with a warning. `workers` units download at once (at least 1); `clock`
// dates the jobs shown in progress.
Result<OnDemandHandle> start_on_demand(std::filesystem::path data_dir, std::filesystem::path catalogue_path,
                                       OnDemandSources sources, std::uint64_t workers, UtcClock clock = {});

// The leads whose key is not held back, in the caller's order; entries 120 s old or more are
// dropped first.
std::vector<std::uint32_t> on_demand_missing(FailedLeads& failed_leads, std::string_view model, fetch::Cycle cycle,
                                             std::span<const std::uint32_t> leads,
                                             MonotonicTime now = std::chrono::steady_clock::now());

// Queues a job for the leads not held back; waits for nothing. Dropped silently once the
// worker has ended.
void request_on_demand(OnDemandWorker& worker, const fetch::Model& model, fetch::Cycle cycle,
                       std::span<const std::uint32_t> leads);

// Queues a job for the leads not held back and waits for its end, at most the worker's wait
// limit. Success means the job ended without error, not that every message is there.
Result<void> await_on_demand(OnDemandWorker& worker, const fetch::Model& model, fetch::Cycle cycle,
                             std::span<const std::uint32_t> leads);

// The job under way as a pass in progress ("display"); none when idle or the job is small.
std::optional<PassProgress> on_demand_current(const OnDemandWorker& worker);

}  // namespace mrv::feed
