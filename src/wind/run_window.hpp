#pragma once
// The times a run covers, in the route search's double seconds since 1970.
#include <chrono>
#include <span>
#include <vector>

#include "wind/run.hpp"

namespace mrv::wind {

struct TimeSpan {
    double start = 0;
    double end = 0;

    friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

// The run's cycle in seconds since 1970.
inline double cycle_seconds(const wind::Run& run) {
    return std::chrono::duration<double>(run.cycle.time_since_epoch()).count();
}

// From the first lead to the last, both included. A run always has a lead.
TimeSpan lead_window(const wind::Run& run);

// Appends the lead window of each run, in order.
void run_spans(std::span<const wind::SharedRun> runs, std::vector<TimeSpan>& out);

}  // namespace mrv::wind
