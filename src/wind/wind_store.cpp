/*
 * Keeps runs sorted by cycle, so both choices of a run can walk from the newest backwards and stop
 * at the first match. Each choice has a fallback, so null comes back only from an empty store.
 */
#include "wind/wind_store.hpp"

#include <algorithm>
#include <ranges>

namespace mrv::wind {
namespace {

// A run still arriving takes over from the one before it once its leads reach two days.
constexpr std::uint32_t kTwoDaysLastLead = 47;

}  // namespace

SharedRun WindStore::get(UtcTime cycle) const {
    auto it = std::ranges::find_if(runs_, [&](const SharedRun& r) { return r->cycle == cycle; });
    return it == runs_.end() ? nullptr : *it;
}

SharedRun WindStore::insert(Run run) {
    auto shared = std::make_shared<const Run>(std::move(run));
    // Dropping the old run before adding the new one keeps one run per cycle. The cycle is read
    // from the shared copy, since the argument has been moved from.
    remove(shared->cycle);
    runs_.push_back(shared);
    std::ranges::stable_sort(runs_, {}, [](const SharedRun& r) { return r->cycle; });
    return shared;
}

void WindStore::remove(UtcTime cycle) {
    std::erase_if(runs_, [&](const SharedRun& r) { return r->cycle == cycle; });
}

UtcTime due_cycle(Instant time, std::chrono::nanoseconds delay) { return floor_to_cycle(time - delay); }

SharedRun scheduled_run(const WindStore& store, Instant time) {
    const auto& runs = store.runs();
    if (runs.empty()) return nullptr;
    const UtcTime due = due_cycle(time, store.delay());
    for (const SharedRun& r : std::views::reverse(runs)) {
        if (r->cycle <= due) return r;
    }
    return runs.front();
}

SharedRun newest_run(const WindStore& store) {
    const auto& runs = store.runs();
    if (runs.empty()) return nullptr;
    for (const SharedRun& r : std::views::reverse(runs)) {
        // Strictly greater: a last lead of 47 is passed over, 48 is taken.
        if (!r->leads.empty() && r->leads.back() > kTwoDaysLastLead) return r;
    }
    return runs.back();
}

}  // namespace mrv::wind
