/*
 * Checks which weather runs a small cache keeps, in what order, and when an idle one leaves. A run
 * is found by model and cycle together; the expected lists go from the least to the most recently
 * used, with at most two entries left after an insert. Each test gives the cache a clock moved by
 * hand, so idle times are exact and nothing sleeps. A get() that hits counts as a use, while
 * reading the list through runs() does not.
 */
#include "api/weather/others_cache.hpp"

#include <gtest/gtest.h>

#include "api/lookup_fixture.hpp"

namespace mrv::api {
namespace {

using namespace std::chrono;
using testing_support::cycle_at;
using testing_support::memory_run;

// The function handed out holds this object's address, so the clock has to outlive the cache and
// stay where it is; the tests declare it first.
struct FakeClock {
    OthersCache::Clock::time_point now{};
    OthersCache::ClockFn fn() {
        return [this] { return now; };
    }
};

std::vector<std::string> kept(const OthersCache& cache) {
    std::vector<std::string> out;
    for (const wind::SharedRun& r : cache.runs()) out.push_back(r->model + " " + cycle_text(r->cycle));
    return out;
}

TEST(OthersCache, AHitMovesTheEntryAndAThirdRunPushesOutTheLeastRecent) {
    FakeClock clock;
    OthersCache cache(clock.fn());
    cache.insert(memory_run(cycle_at(0), {0, 3}, "ecmwf-ifs"));
    cache.insert(memory_run(cycle_at(0), {0, 3}, "icon-eu"));
    EXPECT_EQ(cache.get("gdps", cycle_at(0)), nullptr);
    EXPECT_EQ(cache.get("ecmwf-ifs", cycle_at(6)), nullptr);
    // This hit makes icon-eu the least recent, so the next insert pushes that one out and not the
    // older ecmwf-ifs.
    ASSERT_NE(cache.get("ecmwf-ifs", cycle_at(0)), nullptr);
    EXPECT_EQ(kept(cache), (std::vector<std::string>{"icon-eu 2026-09-10T00Z", "ecmwf-ifs 2026-09-10T00Z"}));

    // Another cycle of a model already kept is an entry of its own and does not replace the first.
    cache.insert(memory_run(cycle_at(6), {0, 3}, "ecmwf-ifs"));
    EXPECT_EQ(kept(cache), (std::vector<std::string>{"ecmwf-ifs 2026-09-10T00Z", "ecmwf-ifs 2026-09-10T06Z"}));
}

TEST(OthersCache, AnInsertOfAKeptRunLeavesOneEntryAtTheEnd) {
    FakeClock clock;
    OthersCache cache(clock.fn());
    const wind::SharedRun first = memory_run(cycle_at(0), {0, 3}, "ecmwf-ifs");
    cache.insert(first);
    cache.insert(memory_run(cycle_at(0), {0, 3}, "icon-eu"));
    // The third lead only tells this object apart under the same key; the pointer comparison below
    // then shows that the newer run replaced the older.
    const wind::SharedRun again = memory_run(cycle_at(0), {0, 3, 6}, "ecmwf-ifs");
    cache.insert(again);
    EXPECT_EQ(kept(cache), (std::vector<std::string>{"icon-eu 2026-09-10T00Z", "ecmwf-ifs 2026-09-10T00Z"}));
    EXPECT_EQ(cache.get("ecmwf-ifs", cycle_at(0)), again);
}

TEST(OthersCache, AgeCountsOnlyAtAnInsert) {
    struct Case {
        const char* name;
        double idle_seconds;  // between the two inserts
        bool older_kept;
    };
    const Case cases[] = {
        {"31 minutes", 31 * 60, false},
        {"just under half an hour", 1799.9, true},
        {"exactly half an hour", 1800, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        OthersCache cache(clock.fn());
        cache.insert(memory_run(cycle_at(0), {0, 3}, "ecmwf-ifs"));
        // Fractional seconds do not convert implicitly to a duration counted in whole ticks, hence
        // the cast; 1799.9 s has to stay under the limit of 1800 s.
        clock.now += duration_cast<OthersCache::Clock::duration>(duration<double>(c.idle_seconds));
        cache.insert(memory_run(cycle_at(0), {0, 3}, "gdps"));
        // Two entries fit, so only age can have removed the older one.
        EXPECT_EQ(cache.get("ecmwf-ifs", cycle_at(0)) != nullptr, c.older_kept);
        EXPECT_NE(cache.get("gdps", cycle_at(0)), nullptr);
    }
}

TEST(OthersCache, ARunUnusedLongIsStillAHitBeforeAnyInsertAndGoesAtTheNext) {
    FakeClock clock;
    OthersCache cache(clock.fn());
    cache.insert(memory_run(cycle_at(0), {0, 3}, "ecmwf-ifs"));
    cache.insert(memory_run(cycle_at(0), {0, 3}, "icon-eu"));
    clock.now += minutes(31);
    // Nothing was inserted since: both are served, however old.
    EXPECT_NE(cache.get("icon-eu", cycle_at(0)), nullptr);
    EXPECT_EQ(kept(cache).size(), 2u);
    // The hit renewed icon-eu; ecmwf-ifs, 31 minutes unused, goes at the next insert.
    cache.insert(memory_run(cycle_at(0), {0, 3}, "gdps"));
    EXPECT_EQ(kept(cache), (std::vector<std::string>{"icon-eu 2026-09-10T00Z", "gdps 2026-09-10T00Z"}));
}

TEST(OthersCache, DropUnusedLetsGoOfRunsIdleHalfAnHour) {
    struct Case {
        const char* name;
        double idle_seconds;  // from the last use to the eviction; negative: the use lies ahead
        bool kept;
    };
    const Case cases[] = {
        {"1799 s", 1799, true},
        {"1799.9 s", 1799.9, true},
        {"exactly 1800 s", 1800, false},
        {"an hour", 3600, false},
        {"a use ten minutes ahead of the clock", -600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        // Starting an hour in keeps the -600 s case above the clock's zero: 3600 - 600 = 3000 s.
        clock.now += hours(1);
        OthersCache cache(clock.fn());
        cache.insert(memory_run(cycle_at(0), {0, 3}, "ecmwf-ifs"));
        clock.now += duration_cast<OthersCache::Clock::duration>(duration<double>(c.idle_seconds));
        // Taken through runs() so that the entry is not renewed; the copied pointer must keep the
        // run readable after the cache lets go of it.
        const wind::SharedRun held = cache.runs().front();
        cache.drop_unused();
        EXPECT_EQ(kept(cache).size(), c.kept ? 1u : 0u);
        EXPECT_EQ(held->leads.back(), 3u);
    }
}

TEST(OthersCache, ClearDropsTheRunsButNotTheirUsers) {
    FakeClock clock;
    OthersCache cache(clock.fn());
    cache.insert(memory_run(cycle_at(0), {0, 3}, "ecmwf-ifs"));
    const wind::SharedRun held = cache.get("ecmwf-ifs", cycle_at(0));
    cache.clear();
    EXPECT_TRUE(cache.runs().empty());
    EXPECT_EQ(held->leads.back(), 3u);
}

}  // namespace
}  // namespace mrv::api
