/*
 * Keeps decoded runs for reuse and lets simultaneous requests for one run share a single read.
 * Entries stand in order of use, oldest first, because both a hit and an insert put theirs at the
 * back. There is no locking here: load_other_run holds its lock around the lookup and joining, and
 * again around the insert and the end of the read.
 */
#include "api/weather/others_cache.hpp"

#include <algorithm>

#include "wind/run_loading.hpp"

namespace mrv::api {
namespace {

bool same_run(const wind::Run& run, std::string_view model, wind::UtcTime cycle) {
    return run.model == model && run.cycle == cycle;
}

}  // namespace

// An empty decode function selects wind::load_run.
OthersCache::OthersCache(ClockFn clock, DecodeFn decode)
    : clock_(std::move(clock)), decode_(decode ? std::move(decode) : DecodeFn(wind::load_run)) {}

wind::SharedRun OthersCache::get(std::string_view model, wind::UtcTime cycle) {
    auto it = std::ranges::find_if(entries_, [&](const Entry& e) { return same_run(*e.run, model, cycle); });
    if (it == entries_.end()) return nullptr;
    Entry hit{std::move(it->run), clock_()};
    entries_.erase(it);
    entries_.push_back(std::move(hit));
    return entries_.back().run;
}

// An older copy of the same run goes first, so a run is held once. Stale entries are dropped next,
// and if too many remain the front ones go, being the least recently used.
void OthersCache::insert(wind::SharedRun run) {
    std::erase_if(entries_, [&](const Entry& e) { return same_run(*e.run, run->model, run->cycle); });
    const Clock::time_point now = clock_();
    entries_.push_back({std::move(run), now});
    std::erase_if(entries_, [&](const Entry& e) { return now - e.used >= kUnused; });
    if (entries_.size() > kMaxRuns) {
        entries_.erase(entries_.begin(), entries_.end() - std::ptrdiff_t(kMaxRuns));
    }
}

void OthersCache::drop_unused() {
    const Clock::time_point now = clock_();
    std::erase_if(entries_, [&](const Entry& e) { return now - e.used >= kUnused; });
}

void OthersCache::clear() { entries_.clear(); }

void OthersCache::remove_if(const std::function<bool(const wind::Run&)>& pick) {
    std::erase_if(entries_, [&](const Entry& e) { return pick(*e.run); });
}

std::vector<wind::SharedRun> OthersCache::runs() const {
    std::vector<wind::SharedRun> out;
    for (const Entry& e : entries_) out.push_back(e.run);
    return out;
}

// The first caller for a key receives the promise and must do the read, call end_read and set the
// value; later callers get only the shared future to wait on.
OthersCache::Read OthersCache::join_read(std::string_view model, wind::UtcTime cycle) {
    Key key{std::string(model), cycle};
    if (auto it = flights_.find(key); it != flights_.end()) {
        ++it->second.followers;
        return {std::nullopt, it->second.outcome};
    }
    Read read;
    read.lead.emplace();
    read.outcome = read.lead->get_future().share();
    flights_.emplace(std::move(key), Flight{read.outcome, 0});
    return read;
}

// Followers keep their own copy of the future, so erasing the entry before the value is set does
// not cut them off.
void OthersCache::end_read(std::string_view model, wind::UtcTime cycle) {
    flights_.erase(Key{std::string(model), cycle});
}

std::size_t OthersCache::followers() const {
    std::size_t n = 0;
    for (const auto& [key, flight] : flights_) n += flight.followers;
    return n;
}

}  // namespace mrv::api
