/*
 * Runs display fetches on a background thread and gives callers a handle to it. Callers first
 * filter out leads that failed recently, then queue a job, with or without a reply channel. The
 * thread takes jobs in turn, clears the progress slot after each, records the leads of a failed
 * job and answers a waiting caller. The handle and the thread share the queue, the failed leads
 * and the progress slot through shared pointers, and the thread holds no reference to the handle
 * itself. Dropping the last handle can therefore close the queue and end the thread.
 */
#include "feed/on_demand_worker.hpp"

#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/ranges.h>
#if defined(__linux__)
#include <pthread.h>
#endif

#include "base/log.hpp"
#include "feed/on_demand_job.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/transfer_loop.hpp"

namespace mrv::feed {
namespace {

auto on_demand_log() { return logger("mrv_api::ondemand"); }

// What the thread "on-demand" is given.
struct ThreadInputs {
    std::shared_ptr<JobQueue> jobs;
    std::filesystem::path data_dir;
    std::filesystem::path catalogue_path;
    OnDemandSources sources;
    std::uint64_t workers = 1;
    std::shared_ptr<FailedLeads> failed_leads;
    std::shared_ptr<CurrentJob> current_job;
    UtcClock clock;
};

// Ends the receiving end when the task ends, however it ends: every later send then fails.
struct ReceivingEnd {
    std::shared_ptr<JobQueue> jobs;
    ~ReceivingEnd() { jobs->close_receiving(); }
};

// One instant is taken for the whole job, so its leads come free together. A lead that is already
// listed gets the new time, which starts its two minutes again.
void hold_back(FailedLeads& failed, const OnDemandJob& job) {
    const MonotonicTime now = std::chrono::steady_clock::now();
    auto held = failed.lock.lock();
    for (const std::uint32_t lead : job.leads) failed.since[FailedLeadKey{job.model->id, job.cycle, lead}] = now;
}

void on_demand_task(ThreadInputs& in) {
    // Declared first so that it is destroyed last, after the runner, the loop and the catalogue.
    // It also covers the early return below: a catalogue that does not open still closes the
    // queue, and waiting callers are released.
    const ReceivingEnd receiving{in.jobs};
    auto catalogue = fetch::Catalogue::open(in.catalogue_path);
    if (!catalogue) {
        on_demand_log()->warn("the on-demand fetches cannot start error={}", catalogue.error().chain());
        return;
    }
    fetch::TransferLoop loop;
    // The runner refers to the catalogue, the loop and the inputs, so they are declared before it
    // and outlive it.
    OnDemandRunner runner{.data_dir = in.data_dir,
                          .catalogue = *catalogue,
                          .loop = loop,
                          .sources = in.sources,
                          .workers = std::max<std::uint64_t>(in.workers, 1),
                          .clock = in.clock,
                          .current_job = *in.current_job,
                          .clients = {}};
    // The loop ends when the sending end has closed and the queue is empty, so jobs queued before
    // a shutdown are still run.
    while (auto job = in.jobs->receive()) {
        auto outcome = run_on_demand_job(runner, *job);
        {
            // Cleared before the answer goes out, so that a caller released by it does not see the
            // finished job as still in progress. Small jobs pass here too, where the slot is
            // already empty.
            auto held = in.current_job->lock.lock();
            in.current_job->pass.reset();
        }
        JobAnswer answer;
        if (!outcome) {
            answer = outcome.error().chain();
            on_demand_log()->warn("the fields for display on demand: {} model={} cycle={} leads=[{}]", *answer,
                                  job->model->id, fetch::cycle_text(job->cycle), fmt::join(job->leads, ", "));
            // The leads are held back before the reply is sent; otherwise a caller that retries on
            // receiving the error could queue the same leads again.
            hold_back(*in.failed_leads, *job);
        }
        if (job->reply) job->reply->send(std::move(answer));
    }
}

// The inputs are taken by value so that they live on this thread's stack until the task returns,
// whatever becomes of the function that started it.
void run_on_demand_thread(ThreadInputs in) {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "on-demand");
#endif
    on_demand_task(in);
}

std::string not_fetched_text(const fetch::Model& model, std::chrono::milliseconds limit) {
    // Whole seconds, rounded down: 60000 ms reads as 60 s and 1500 ms as 1 s.
    return fmt::format("the fields for display of {} were not fetched within {} s", model.id,
                       std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

}  // namespace

FailedLeadHash::FailedLeadHash() : seed(std::random_device{}()) {}

// Every field that equality compares is mixed in. The model goes in by its text, not its address,
// so two equal ids stored in different places still find the same entry.
std::size_t FailedLeadHash::operator()(const FailedLeadKey& key) const {
    std::size_t h = seed;
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string_view>{}(key.model));
    mix(std::hash<std::int64_t>{}(key.cycle.time_since_epoch().count()));
    mix(std::hash<std::uint32_t>{}(key.lead));
    return h;
}

OnDemandWorker::OnDemandWorker(std::shared_ptr<FailedLeads> failed, std::shared_ptr<CurrentJob> current,
                               std::shared_ptr<JobQueue> queue)
    : failed_leads(std::move(failed)), current_job(std::move(current)), jobs(std::move(queue)) {}

OnDemandWorker::~OnDemandWorker() {
    if (jobs) jobs->close_sending();
    if (!thread.joinable()) return;
    // The last handle may be dropped on the worker's own thread, and a thread cannot join itself,
    // so it is detached there.
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
}

Result<OnDemandHandle> start_on_demand(std::filesystem::path data_dir, std::filesystem::path catalogue_path,
                                       OnDemandSources sources, std::uint64_t workers, UtcClock clock) {
    auto jobs = std::make_shared<JobQueue>();
    auto failed = std::make_shared<FailedLeads>();
    auto current = std::make_shared<CurrentJob>();
    ThreadInputs inputs{.jobs = jobs,
                        .data_dir = std::move(data_dir),
                        .catalogue_path = std::move(catalogue_path),
                        .sources = std::move(sources),
                        .workers = std::max<std::uint64_t>(workers, 1),
                        .failed_leads = failed,
                        .current_job = current,
                        .clock = clock};
    auto worker = std::make_shared<OnDemandWorker>(failed, current, jobs);
    try {
        // The handle exists before the thread starts, so the thread object has a place to go. If
        // starting throws, the handle is destroyed with a thread that is not joinable, and its
        // destructor returns without waiting.
        worker->thread = std::thread(run_on_demand_thread, std::move(inputs));
    } catch (const std::system_error& e) {
        return fail(Error(e.what()).context("starting the on-demand fetches"));
    }
    return worker;
}

std::vector<std::uint32_t> on_demand_missing(FailedLeads& failed_leads, std::string_view model, fetch::Cycle cycle,
                                             std::span<const std::uint32_t> leads, MonotonicTime now) {
    auto held = failed_leads.lock.lock();
    // Ages are cut down to whole seconds: an entry 119.9 s old counts as 119 and stays, one of
    // 120.0 s goes. Expired entries of other models and cycles are removed as well, which keeps
    // the map from growing without end.
    std::erase_if(failed_leads.since, [now](const auto& entry) {
        // An instant after now has no age yet: it stays.
        return entry.second <= now && std::chrono::floor<std::chrono::seconds>(now - entry.second) >= kOnDemandHoldBack;
    });
    std::vector<std::uint32_t> missing;
    for (const std::uint32_t lead : leads) {
        if (!failed_leads.since.contains(FailedLeadKey{model, cycle, lead})) missing.push_back(lead);
    }
    return missing;
}

// The job keeps a pointer to the model, so the model must outlive the job and not just this call.
void request_on_demand(OnDemandWorker& worker, const fetch::Model& model, fetch::Cycle cycle,
                       std::span<const std::uint32_t> leads) {
    std::vector<std::uint32_t> missing = on_demand_missing(*worker.failed_leads, model.id, cycle, leads);
    if (missing.empty()) return;
    // A worker that has ended takes no more jobs; the request goes unanswered by design.
    (void)worker.jobs->send(OnDemandJob{&model, cycle, std::move(missing), std::nullopt});
}

Result<void> await_on_demand(OnDemandWorker& worker, const fetch::Model& model, fetch::Cycle cycle,
                             std::span<const std::uint32_t> leads) {
    std::vector<std::uint32_t> missing = on_demand_missing(*worker.failed_leads, model.id, cycle, leads);
    // With no leads given, or with all of them held back, this is success at once, without
    // waiting.
    if (missing.empty()) return {};
    ReplyChannel channel = make_reply_channel();
    if (!worker.jobs->send(OnDemandJob{&model, cycle, std::move(missing), std::move(channel.sender)})) {
        return fail("the on-demand fetches have stopped");
    }
    // Running out of time does not cancel the job: it stays queued or running, and its later
    // answer is dropped.
    const std::optional<JobAnswer> answer = channel.receiver.wait_for(worker.wait_limit);
    // The outer optional is empty both on a timeout and when the worker dropped the job
    // unanswered, so both give this text; the inner one holds the job's own error.
    if (!answer) return fail("{}", not_fetched_text(model, worker.wait_limit));
    if (*answer) return fail("{}", **answer);
    return {};
}

std::optional<PassProgress> on_demand_current(const OnDemandWorker& worker) {
    auto held = worker.current_job->lock.lock();
    return worker.current_job->pass;
}

}  // namespace mrv::feed
