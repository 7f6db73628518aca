/*
 * Runs units as coroutines on one transfer loop and turns their results into catalogue rows,
 * counters and lists of what is left over. run_units keeps a limited number going and passes each
 * finished unit to handle, so the catalogue is written from one place. fetch_step runs that whole
 * job as a single child task and wakes at least every second to ask whether it is still wanted.
 * Ending either coroutine early destroys its task group, and the unfinished work with it.
 */
#include "fetch/run_units.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/log.hpp"
#include "fetch/archive.hpp"
#include "fetch/transfer_loop.hpp"

namespace mrv::fetch {
namespace {

struct Finished {
    Unit unit;
    UnitResult result;
};

// The unit is a by-value parameter, so it lives in this coroutine's frame during the download and
// is moved out only afterwards. The client is held by reference and must outlive the task.
Task<Finished> run_one(const FetchClient& client, std::filesystem::path data_dir, Unit unit) {
    UnitResult result = co_await fetch_unit(client, std::move(data_dir), unit);
    co_return Finished{std::move(unit), std::move(result)};
}

void sort_units(std::vector<Unit>& units) {
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
        if (a.key.cycle != b.key.cycle) return a.key.cycle < b.key.cycle;
        return a.key.lead < b.key.lead;
    });
}

// Files one finished unit into the outcome; an error when a catalogue insert failed.
Result<void> handle(Finished& f, std::uint64_t done, std::uint64_t total, Catalogue& catalogue, StepOutcome& step,
                    const StepFailure& failure) {
    const auto log = logger("mrv_fetch::fetch");
    const std::string key = file_key_text(f.unit.key);
    if (auto* outcome = std::get_if<UnitOutcome>(&f.result)) {
        std::uint64_t unit_bytes = 0;
        for (const MessageRow& row : outcome->fetched) {
            if (auto inserted = catalogue.insert(row); !inserted) return inserted;
            ++step.fetched;
            unit_bytes += row.bytes;
        }
        step.bytes += unit_bytes;
        step.failed += outcome->failed.size();
        for (const FailedVariable& failed : outcome->failed) {
            log->warn("message failed key={} var={} error={}", key, failed.variable.grib_name, failed.error.chain());
            if (failure) failure(f.unit.key, failed.variable.grib_name, failed.error);
        }
        if (!outcome->failed.empty()) {
            // Only the failed messages go into the new unit: if one of three failed, the retry
            // asks for that one. The same key can also end up in not_published when other messages
            // of the unit were absent.
            Unit again{{}, f.unit.key};
            for (const FailedVariable& failed : outcome->failed) again.variables.push_back(failed.variable);
            step.failed_units.push_back(std::move(again));
        }
        log->info("[{}/{}] {}: {} message(s), {:.2f} MB", done, total, key, outcome->fetched.size(),
                  static_cast<double>(unit_bytes) / 1e6);
        if (!outcome->not_published.empty()) {
            log->info("[{}/{}] {}: {} message(s) listed or asked for, not published yet", done, total, key,
                      outcome->not_published.size());
            step.not_published.push_back(Unit{outcome->not_published, f.unit.key});
        }
    } else if (std::holds_alternative<Absent>(f.result)) {
        log->info("[{}/{}] {}: not published yet", done, total, key);
        step.not_published.push_back(std::move(f.unit));
    } else {
        log->warn("step failed key={} error={}", key, std::get<Error>(f.result).chain());
        // The callback and the count both read the unit, so they must come before the move below.
        // Failures are counted in messages: a unit of three that fails whole adds 3.
        if (failure) failure(f.unit.key, {}, std::get<Error>(f.result));
        step.failed += f.unit.variables.size();
        step.failed_units.push_back(std::move(f.unit));
    }
    return {};
}

// Waits for a child of the group to finish or for the duration to pass, whichever is first.
auto finished_or_timer(TaskGroup<Result<StepOutcome>>& group, std::chrono::milliseconds duration) {
    struct Awaiter {
        TaskGroup<Result<StepOutcome>>* group;
        std::chrono::milliseconds duration;
        TransferLoop* loop;
        TransferLoop::TimerOp timer;
        // A child that has already finished skips the suspension, so its result does not wait for
        // the timer.
        bool await_ready() const noexcept { return group->has_finished(); }
        void await_suspend(std::coroutine_handle<> h) {
            group->set_waiter(h);
            timer.waiting = h;
            loop->add_timer(&timer, duration);
        }
        // Whichever event woke the coroutine, the other is still registered and would resume it a
        // second time if it were not withdrawn.
        void await_resume() {
            group->clear_waiter();
            loop->cancel_timer(&timer);
        }
        // Covers a coroutine destroyed while suspended, where await_resume never runs and the loop
        // would keep a pointer to a dead timer. Normally both calls happen twice, so they must
        // tolerate repetition.
        ~Awaiter() {
            group->clear_waiter();
            loop->cancel_timer(&timer);
        }
    };
    // Built directly in its final place without a copy, which matters because the loop is given
    // the address of its timer.
    return Awaiter{&group, duration, &TransferLoop::current(), {}};
}

}  // namespace

Task<Result<StepOutcome>> run_units(std::vector<Unit> units, const FetchClient& client, std::filesystem::path data_dir,
                                    Catalogue& catalogue, std::size_t workers, StepProgress progress,
                                    StepFailure failure) {
    const std::filesystem::path dir = canonical_data_dir(data_dir);
    const std::uint64_t total = units.size();
    // With a limit of 0 nothing would start and the loop below could never reach its total.
    const std::size_t limit = std::max<std::size_t>(workers, 1);
    StepOutcome step;
    std::uint64_t done = 0;
    std::size_t next = 0;
    // Declared last: its frames go before the values they refer to.
    TaskGroup<Finished> group;
    while (done < total) {
        // Starting pauses while results are waiting, so finished units are catalogued before more
        // work is taken on. Moving a unit out leaves the vector's size unchanged, so next stays a
        // valid index.
        while (next < units.size() && group.running() < limit && !group.has_finished()) {
            group.start(run_one(client, dir, std::move(units[next])));
            ++next;
        }
        co_await group.next();
        for (Finished& f : group.take_finished()) {
            ++done;
            if (auto handled = handle(f, done, total, catalogue, step, failure); !handled) {
                co_return fail(std::move(handled.error()));
            }
            if (progress) progress(done, total, step.bytes);
        }
    }
    // Units arrive in order of completion, which varies from run to run; sorting makes the lists
    // follow cycle and lead.
    sort_units(step.not_published);
    sort_units(step.failed_units);
    co_return step;
}

Task<Result<StepResult>> fetch_step(std::vector<Unit> units, const FetchClient& client, std::filesystem::path data_dir,
                                    Catalogue& catalogue, std::size_t workers, StepProgress progress,
                                    std::function<bool()> still_planned, StepFailure failure) {
    // Called without a test for an empty function, unlike progress and failure, so the caller must
    // supply it. A no at this point means nothing is started.
    if (!still_planned()) co_return StepResult(Cancelled{});
    TaskGroup<Result<StepOutcome>> group;
    group.start(run_units(std::move(units), client, std::move(data_dir), catalogue, workers, std::move(progress),
                          std::move(failure)));
    while (true) {
        co_await finished_or_timer(group, std::chrono::seconds(1));
        // Checked before still_planned, so a run that has finished returns its outcome even if the
        // model left the plan in the same second.
        if (group.has_finished()) {
            // The group has a single child, so front() is its result.
            auto results = group.take_finished();
            if (!results.front()) co_return fail(std::move(results.front().error()));
            co_return StepResult(std::move(*results.front()));
        }
        if (!still_planned()) co_return StepResult(Cancelled{});
    }
}

}  // namespace mrv::fetch
