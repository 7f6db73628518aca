#include "boat/table_cache.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boat/sail_tables.hpp"
#include "boat/speed_table.hpp"
#include "table_fixture.hpp"

namespace mrv::boat {
namespace {

using namespace testing_support;

struct Built {
    TableKey key;
    int serial = 0;
};

// A cache of small records whose builds are counted.
class CountingCache {
public:
    explicit CountingCache(std::size_t capacity) : cache_("test cache", capacity) {}

    std::shared_ptr<const Built> get(Options options, bool clamp = false) {
        const TableKey key{options, clamp};
        return cache_.get(key, [&] { return std::make_shared<const Built>(Built{key, ++builds}); });
    }

    TableCache<Built> cache_;
    int builds = 0;
};

struct Step {
    Options options;
    int builds_after;  // the build count once this key has been asked
};

TEST(TableCache, KeepsTheMostRecentlyUsedKeys) {
    // Capacity 2: the least recently used key is let go when a third comes.
    const std::vector<Step> steps = {
        {1, 1}, {2, 2}, {1, 2},  // 1 is now newer than 2
        {3, 3},  // lets 2 go
        {1, 3}, {3, 3},  // still kept
        {2, 4},  // built again, lets 1 go
        {1, 5},  // built again, lets 3 go
        {2, 5},
    };
    CountingCache c(2);
    for (const Step& s : steps) {
        const auto table = c.get(s.options);
        EXPECT_EQ(table->key.options, s.options);
        EXPECT_EQ(c.builds, s.builds_after) << "after asking " << s.options;
        EXPECT_LE(c.cache_.kept(), 2u);
    }
}

TEST(TableCache, ClampIsPartOfTheKey) {
    CountingCache c(4);
    const auto open = c.get(5, false);
    const auto capped = c.get(5, true);
    EXPECT_NE(open.get(), capped.get());
    EXPECT_EQ(c.get(5, false).get(), open.get());
    EXPECT_EQ(c.builds, 2);
}

TEST(TableCache, ATableLetGoStaysValidAndIsTakenBackWhileHeld) {
    CountingCache c(1);
    const auto held = c.get(1);
    const auto other = c.get(2);  // lets 1 go; the caller still holds it
    EXPECT_EQ(c.cache_.kept(), 1u);
    EXPECT_EQ(held->key.options, 1);
    EXPECT_EQ(held->serial, 1);
    const auto again = c.get(1);  // taken back, not built a second time
    EXPECT_EQ(again.get(), held.get());
    EXPECT_EQ(c.builds, 2);
    EXPECT_EQ(c.cache_.kept(), 1u);
}

TEST(TableCache, ATableNobodyHoldsIsBuiltAgain) {
    CountingCache c(1);
    c.get(1);
    c.get(2);
    c.get(1);
    EXPECT_EQ(c.builds, 3);
}

TEST(TableCache, BuildsOutsideTheLockAndTheFirstInsertWins) {
    // While the outer build runs, another caller of the same key gets in and inserts first:
    // the outer call returns that table and drops its own. A build under the lock would
    // deadlock here.
    TableCache<Built> cache("test cache", 4);
    const TableKey key{3, true};
    std::shared_ptr<const Built> inner;
    const auto outer = cache.get(key, [&] {
        inner = cache.get(key, [&] { return std::make_shared<const Built>(Built{key, 1}); });
        return std::make_shared<const Built>(Built{key, 2});
    });
    EXPECT_EQ(outer.get(), inner.get());
    EXPECT_EQ(outer->serial, 1);
    EXPECT_EQ(cache.kept(), 1u);
}

TEST(TableCache, BoatCachesAreNamedAndBoundUnderManyKeys) {
    const BoatPtr boat = fresh_packaged_boat("figaro3");
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(boat->caches.sail_tables.name(), "sail table cache");
    EXPECT_EQ(boat->caches.speed_tables.name(), "table cache");
    EXPECT_EQ(boat->caches.speed_tables.capacity(), kTableCacheKeys);
    EXPECT_EQ(boat->caches.speed_tables.kept(), 0u);

    const SpeedTablePtr first = speed_table(*boat, 0, false);
    const std::vector<float> first_cells(first->speed.begin(), first->speed.begin() + 701 * 900);
    const SailTablesPtr first_sails = sail_tables(*boat, 0, false);
    // Twelve keys, each of them new.
    for (Options options = 1; options <= 6; ++options) {
        for (bool clamp : {false, true}) {
            EXPECT_EQ(speed_table(*boat, options, clamp)->options, options);
            EXPECT_EQ(sail_tables(*boat, options | 992, clamp)->options, options);
            EXPECT_LE(boat->caches.speed_tables.kept(), kTableCacheKeys);
            EXPECT_LE(boat->caches.sail_tables.kept(), kTableCacheKeys);
        }
    }
    EXPECT_EQ(boat->caches.speed_tables.kept(), kTableCacheKeys);
    // The first tables were let go long ago, yet are whole for whoever holds them, and are
    // the ones handed out again while held.
    EXPECT_TRUE(std::equal(first_cells.begin(), first_cells.end(), first->speed.begin()));
    EXPECT_EQ(first_sails->tables[0].size(), kTableCells);
    EXPECT_EQ(speed_table(*boat, 0, false).get(), first.get());
    EXPECT_EQ(sail_tables(*boat, 0, false).get(), first_sails.get());
    EXPECT_EQ(boat->caches.speed_tables.kept(), kTableCacheKeys);
}

}  // namespace
}  // namespace mrv::boat
