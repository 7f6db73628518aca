/*
 * Decides from the gfs entry of the fetch status and the model's delay range whether a GFS cycle
 * is coming out now. The entry is read and the answer stored in it under one hold of the status
 * lock, so no other change falls between.
 */
#include "feed/gfs_publishing.hpp"

#include <chrono>

#include "fetch/model.hpp"

namespace mrv::feed {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Ten minutes of lead before the first files, an hour of grace after the last.
constexpr seconds kEarly = minutes(10);
constexpr seconds kGrace = minutes(60);

}  // namespace

bool gfs_publishing(FeedState& state, const FetchLoopConfig& config) {
    const fetch::Model& gfs = fetch::gfs_model();
    const seconds first_due = minutes(gfs.delay_minutes.first);
    const seconds last_due = minutes(gfs.delay_minutes.last);
    bool publishing = false;
    auto held = state.fetch_status.lock.lock();
    ModelStatus& entry = state.fetch_status.entries[gfs.id];
    if (entry.enabled && config.gfs_every_publishing.count() != 0) {
        const Instant now = state.clock.now();
        const bool shown_incomplete = entry.cycle && !entry.complete && now < *entry.cycle + last_due + kGrace;
        const fetch::Cycle newest = fetch::newest_cycle_at(gfs, now);
        // With delays of 200 to 300 minutes, a 00:00 cycle newer than the entry's counts from
        // 03:10 until just before 06:00.
        const bool newer_due = (!entry.cycle || newest > *entry.cycle) && newest + first_due - kEarly <= now &&
                               now < newest + last_due + kGrace;
        publishing = shown_incomplete || newer_due;
    }
    entry.publishing = publishing;
    return publishing;
}

}  // namespace mrv::feed
