#pragma once
// The runs of one model that are in memory, sorted by cycle, and which of them is in force at
// a time. The store takes no lock: its owner keeps it behind a lock of its own.
#include <chrono>
#include <memory>
#include <vector>

#include "base/time_forms.hpp"
#include "wind/run.hpp"

namespace mrv::wind {

class WindStore {
public:
    // `delay`: how long after its cycle time a cycle is due.
    explicit WindStore(std::chrono::nanoseconds delay) : delay_(delay) {}

    // The run of that cycle, or null.
    SharedRun get(UtcTime cycle) const;

    // Stores the run, replacing any run of its cycle, and hands back the stored run.
    SharedRun insert(Run run);

    // The run of that cycle leaves the store (users holding it keep it).
    void remove(UtcTime cycle);

    // Oldest first, at most one per cycle.
    const std::vector<SharedRun>& runs() const { return runs_; }
    std::chrono::nanoseconds delay() const { return delay_; }

private:
    std::vector<SharedRun> runs_;
    std::chrono::nanoseconds delay_;
};

// The cycle due at a time: the time less the delay, floored to 00, 06, 12 or 18 UTC.
UtcTime due_cycle(Instant time, std::chrono::nanoseconds delay);

// The newest run whose cycle is due at the time; the oldest run when none is yet; null when
// the store is empty.
SharedRun scheduled_run(const WindStore& store, Instant time);

// The newest run that reaches two days (a last lead of 48 h or more), else the newest; null
// when the store is empty.
SharedRun newest_run(const WindStore& store);

}  // namespace mrv::wind
