/*
 * Turns runs into cycle texts, and cycles back into the loaded runs that carry them.
 */
#include "api/weather/run_cycles.hpp"

#include <algorithm>

namespace mrv::api {

std::vector<std::string> cycle_texts(std::span<const wind::SharedRun> runs) {
    std::vector<std::string> out;
    out.reserve(runs.size());
    for (const wind::SharedRun& run : runs) out.push_back(cycle_text(run->cycle));
    return out;
}

Result<std::vector<wind::SharedRun>> runs_of_cycles(std::span<const fetch::Cycle> cycles,
                                                    std::span<const wind::SharedRun> loaded) {
    std::vector<wind::SharedRun> out;
    out.reserve(cycles.size());
    for (const fetch::Cycle cycle : cycles) {
        // A linear scan for an exact match; a cycle named twice yields the same run twice.
        auto it = std::ranges::find_if(loaded, [&](const wind::SharedRun& r) { return r->cycle == cycle; });
        if (it == loaded.end()) return fail("the run of {} is no longer held", cycle_text(cycle));
        // Copying the shared pointer keeps the run alive for the caller even if the store drops it
        // later.
        out.push_back(*it);
    }
    return out;
}

}  // namespace mrv::api
