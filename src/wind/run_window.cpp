/*
 * Turns a run's cycle and lead hours into the seconds it covers.
 */
#include "wind/run_window.hpp"

namespace mrv::wind {

TimeSpan lead_window(const wind::Run& run) {
    const double cycle = cycle_seconds(run);
    // Leads 0 to 6 span 21600 seconds from the cycle.
    return {cycle + double(run.leads.front()) * 3600.0, cycle + double(run.leads.back()) * 3600.0};
}

void run_spans(std::span<const wind::SharedRun> runs, std::vector<TimeSpan>& out) {
    for (const wind::SharedRun& run : runs) out.push_back(lead_window(*run));
}

}  // namespace mrv::wind
