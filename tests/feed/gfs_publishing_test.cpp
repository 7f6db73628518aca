/*
 * Checks when GFS counts as being published, the state in which the fetch loop may use its shorter
 * interval. gfs_publishing reads the clock, the gfs status entry and the configured interval,
 * returns the answer and writes it into the entry as well. Each case therefore sets the clock and
 * the entry first, then compares both the result and the stored flag.
 */
#include "feed/gfs_publishing.hpp"

#include <gtest/gtest.h>

#include "api/build_state.hpp"
#include "api/state_fixture.hpp"

namespace mrv::api::test {
namespace {

using std::chrono::seconds;

// Two rules meet here. An incomplete cycle counts until 6 h 25 min after its time: 06Z still at
// 12:24:59, 12Z no longer at 18:25:00. With the cycle complete or none known, the latest cycle by
// the clock decides, and its window opens after 3 h 24 min, for 12Z at 15:24. At 18:00 the latest
// becomes 18Z, so the answer is no again until 21:24. A disabled model or an interval of 0 gives
// no in each case.
TEST(GfsPublishing, WorkedTimes) {
    struct Case {
        const char* name;
        const char* now;
        std::optional<const char*> cycle;  // the gfs entry's cycle
        bool complete;
        bool enabled;
        std::uint64_t every_publishing_s;
        bool publishing;
    };
    const std::vector<Case> cases = {
        {"06Z incomplete at 11:00", "2026-09-10T11:00:00Z", "2026091006", false, true, 60, true},
        {"06Z incomplete at 12:24:59", "2026-09-10T12:24:59Z", "2026091006", false, true, 60, true},
        {"06Z complete at 14:00: 12Z opens at 15:24", "2026-09-10T14:00:00Z", "2026091006", true, true, 60, false},
        {"06Z complete at 15:23:59", "2026-09-10T15:23:59Z", "2026091006", true, true, 60, false},
        {"06Z complete at 15:24:00", "2026-09-10T15:24:00Z", "2026091006", true, true, 60, true},
        {"06Z complete at 17:59", "2026-09-10T17:59:00Z", "2026091006", true, true, 60, true},
        {"06Z complete at 18:00:00: 18Z opens at 21:24", "2026-09-10T18:00:00Z", "2026091006", true, true, 60, false},
        {"12Z incomplete at 18:10", "2026-09-10T18:10:00Z", "2026091012", false, true, 60, true},
        {"12Z incomplete at 18:25:00", "2026-09-10T18:25:00Z", "2026091012", false, true, 60, false},
        {"no cycle yet, 12Z's window open", "2026-09-10T16:00:00Z", std::nullopt, false, true, 60, true},
        {"no cycle yet, before 12Z's window", "2026-09-10T13:00:00Z", std::nullopt, false, true, 60, false},
        {"not enabled", "2026-09-10T11:00:00Z", "2026091006", false, false, 60, false},
        {"not enabled, a window open", "2026-09-10T16:00:00Z", std::nullopt, false, false, 60, false},
        {"quick passes off", "2026-09-10T11:00:00Z", "2026091006", false, true, 0, false},
    };
    // One state serves all the cases, so the loop resets the whole gfs entry each time to keep one
    // case from leaking into the next.
    TempDir dir;
    auto built = build_state(base_config(dir.path()));
    ASSERT_TRUE(built) << built.error().chain();
    feed::FeedState& state = built->state->feed;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        state.clock = feed::UtcClock::starting_at(*parse_rfc3339(k.now));
        {
            auto held = state.fetch_status.lock.lock();
            feed::ModelStatus& gfs = state.fetch_status.entries["gfs"];
            gfs = feed::ModelStatus{};
            gfs.enabled = k.enabled;
            if (k.cycle) gfs.cycle = *fetch::parse_cycle(*k.cycle);
            gfs.complete = k.complete;
            gfs.publishing = !k.publishing;  // so that the write shows
        }
        feed::FetchLoopConfig config;
        config.gfs_every_publishing = fetch::WholeSeconds(k.every_publishing_s);
        EXPECT_EQ(feed::gfs_publishing(state, config), k.publishing);
        auto held = state.fetch_status.lock.lock();
        EXPECT_EQ(state.fetch_status.entries["gfs"].publishing, k.publishing);
    }
}

// With no gfs entry the answer is no, since a new entry is not enabled, and the call leaves the
// entry behind.
TEST(GfsPublishing, AMissingEntryIsMadeAndNotPublishing) {
    TempDir dir;
    auto built = build_state(base_config(dir.path()));
    ASSERT_TRUE(built) << built.error().chain();
    feed::FetchLoopConfig config;
    config.gfs_every_publishing = fetch::WholeSeconds(60);
    EXPECT_FALSE(feed::gfs_publishing(built->state->feed, config));
    auto held = built->state->feed.fetch_status.lock.lock();
    EXPECT_TRUE(built->state->feed.fetch_status.entries.contains("gfs"));
}

}  // namespace
}  // namespace mrv::api::test
