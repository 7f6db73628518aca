/*
 * Holds the precomputed speed tables to the model they replace. A table has a row per tenth of a
 * degree and a column per tenth of a knot, stored row after row, so a cell is found at row * 701 +
 * column. Sampled cells must match boat_speed bit for bit, and sampled column summaries must match
 * best_vmg the same way. The remaining tests cover the edges of the grid, the speed cap, and the
 * boat's own cache, which hands out one shared table per set of speed options and cap setting,
 * also to threads that ask at the same moment.
 */
#include "boat/speed_table.hpp"

#include <algorithm>
#include <latch>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "boat/best_vmg.hpp"
#include "boat/sail_tables.hpp"
#include "boat/speed_model.hpp"
#include "table_fixture.hpp"

namespace mrv::boat {
namespace {

using namespace testing_support;

// Grid lines where the arithmetic changes (ends, axis points of both polars, foil bands)
// and random cells in between, the same on every run.
std::vector<std::pair<std::size_t, std::size_t>> sampled_cells() {
    // Neighbours such as 599, 600 and 601 catch a bracket that switches one row too early or too
    // late.
    const std::size_t rows[] = {0,   1,   2,   5,   10,   300,  450,  599,  600,  601,  700, 750,
                                800, 899, 900, 901, 1200, 1234, 1600, 1650, 1700, 1799, 1800};
    const std::size_t columns[] = {0, 1, 2, 50, 99, 100, 101, 110, 150, 160, 199, 200, 201, 255, 350, 400, 699, 700};
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    for (std::size_t r : rows) {
        for (std::size_t c : columns) cells.emplace_back(r, c);
    }
    // The standard fixes the engine's sequence but not how the distributions map it, so another
    // standard library may sample other cells.
    std::mt19937 rng(1109);
    // The distribution includes both ends, hence the - 1.
    std::uniform_int_distribution<std::size_t> row(0, kTableRows - 1);
    std::uniform_int_distribution<std::size_t> column(0, kTableColumns - 1);
    for (int i = 0; i < 3000; ++i) cells.emplace_back(row(rng), column(rng));
    return cells;
}

// One parameter set. Options are given as bits, and 31 sets the five low ones, which are those
// that affect speed.
struct TableCase {
    const char* boat;  // "small" or a packaged boat's id
    Options options;
    bool clamp;
};

BoatPtr case_boat(const TableCase& c) {
    return std::string(c.boat) == "small" ? small_boat() : fresh_packaged_boat(c.boat);
}

class TableCells : public ::testing::TestWithParam<TableCase> {};

// The generator builds names such as small_options_31_capped. gtest needs them unique and made of
// letters, digits and underscores, so a boat id with a dash would not do.
INSTANTIATE_TEST_SUITE_P(
    Boats, TableCells,
    ::testing::Values(TableCase{"small", 0, false}, TableCase{"small", 31, true}, TableCase{"small", 31, false},
                      TableCase{"small", kOptionFoil | kOptionLight, true}, TableCase{"imoca", 31, true},
                      TableCase{"imoca", kOptionHull | kOptionReach, false}, TableCase{"ultim_solo", 31, false},
                      TableCase{"caravelle", kOptionHeavy | kOptionFoil, true}),
    [](const auto& case_info) {
        return std::string(case_info.param.boat) + "_options_" + std::to_string(case_info.param.options) +
               (case_info.param.clamp ? "_capped" : "_uncapped");
    });

TEST_P(TableCells, EqualTheSpeedModelToTheBit) {
    const TableCase& c = GetParam();
    const BoatPtr boat = case_boat(c);
    ASSERT_NE(boat, nullptr);
    const SpeedTable best = build_speed_table(*boat, c.options, c.clamp);
    const SailTables sails = build_sail_tables(*boat, c.options, c.clamp);
    // Fatal, because the loop below indexes both arrays without further checks.
    ASSERT_EQ(best.speed.size(), kTableCells);
    ASSERT_EQ(best.sail.size(), kTableCells);
    const SailMask allowed = allowed_sails(c.options);
    int mismatches = 0;
    for (auto [r, col] : sampled_cells()) {
        // The comparison is on bits, so the angle has to be rounded the same way as in the table.
        // Writing r / 10 instead could differ in the last bit and report false mismatches.
        const float twa = static_cast<float>(r) * 0.1f;
        const float tws = static_cast<float>(col) * 0.1f;
        const std::size_t i = r * 701 + col;
        const BoatSpeed expected = boat_speed(*boat, twa, tws, c.options, 0, c.clamp);
        // Comparing bit patterns is stricter than ==, which treats 0 and -0 as equal.
        if (bits(best.speed[i]) != bits(expected.speed) || best.sail[i] != sail_id(expected.sail)) {
            ADD_FAILURE() << "best at row " << r << " column " << col << ": " << best.speed[i] << " on "
                          << int(best.sail[i]) << ", expected " << expected.speed << " on "
                          << int(sail_id(expected.sail));
            // Stops after the eleventh failure, since one wrong step in the arithmetic could
            // otherwise print thousands of lines.
            if (++mismatches > 10) return;
        }
        for (std::uint8_t id = 1; id <= kSailCount; ++id) {
            // boat_speed answers for a sail even when the options do not allow it, so it cannot
            // serve as a reference for the tables of those sails. Sail 5, for instance, needs bit
            // 16.
            if ((allowed & (1u << (id - 1))) == 0) continue;
            const float one = boat_speed(*boat, twa, tws, c.options, id, c.clamp).speed;
            if (bits(sails.tables[id - 1][i]) != bits(one)) {
                ADD_FAILURE() << "sail " << int(id) << " at row " << r << " column " << col << ": "
                              << sails.tables[id - 1][i] << ", expected " << one;
                if (++mismatches > 10) return;
            }
        }
    }
}

TEST_P(TableCells, ColumnSummariesAgreeWithTheAngleScan) {
    const TableCase& c = GetParam();
    const BoatPtr boat = case_boat(c);
    ASSERT_NE(boat, nullptr);
    const SpeedTable table = build_speed_table(*boat, c.options, c.clamp);
    ASSERT_EQ(table.columns.size(), kTableColumns);
    // A sample of columns, because each one costs a full angle scan. Column 0 has a test of its
    // own further down.
    for (std::size_t col : {1u, 37u, 100u, 155u, 200u, 256u, 333u, 480u, 700u}) {
        SCOPED_TRACE(::testing::Message() << "column " << col);
        const ColumnSummary& s = table.columns[col];
        const BestVmg v = best_vmg(*boat, static_cast<float>(col) * 0.1f, c.options, c.clamp);
        EXPECT_EQ(bits(s.tws), bits(v.tws));
        EXPECT_EQ(bits(s.top_twa), bits(v.top_twa));
        EXPECT_EQ(bits(s.top_speed), bits(v.top_speed));
        EXPECT_EQ(s.top_sail, v.top_sail);
        EXPECT_EQ(bits(s.up_twa), bits(v.up_twa));
        EXPECT_EQ(bits(s.up_vmg), bits(v.up_vmg));
        EXPECT_EQ(bits(s.up_speed), bits(v.up_speed));
        EXPECT_EQ(s.up_sail, v.up_sail);
        EXPECT_EQ(bits(s.down_twa), bits(v.down_twa));
        EXPECT_EQ(bits(s.down_vmg), bits(v.down_vmg));
        EXPECT_EQ(bits(s.down_speed), bits(v.down_speed));
        EXPECT_EQ(s.down_sail, v.down_sail);
        // The flag needs the cap switched on, a maximum speed to exist and the column's top to
        // reach it. A fast column in an uncapped table stays unflagged.
        const bool reaches = c.clamp && boat->max_speed && s.top_speed >= *boat->max_speed;
        EXPECT_EQ(s.top_capped, reaches);
    }
}

TEST(SpeedTable, RowZeroIsJibAtZeroInEveryColumn) {
    const SpeedTable table = build_speed_table(*small_boat(), 31, false);
    for (std::size_t col = 0; col < kTableColumns; ++col) {
        // Row 0 starts the array, so the column alone is the index.
        EXPECT_EQ(table.speed[col], 0.0f) << col;
        EXPECT_EQ(table.sail[col], sail_id(Sail::Jib)) << col;
    }
}

TEST(SpeedTable, AllZeroColumnHasItsTopAtRowZeroAndNoVmg) {
    // The polar's first tws column is all 0.
    const SpeedTable table = build_speed_table(*small_boat(), 31, true);
    const ColumnSummary& s = table.columns[0];
    EXPECT_EQ(s.tws, 0.0f);
    EXPECT_EQ(s.top_twa, 0.0f);
    EXPECT_EQ(s.top_speed, 0.0f);
    EXPECT_EQ(s.top_sail, Sail::Jib);
    EXPECT_EQ(s.up_twa, 0.0f);
    // Zero speed times a negative cosine gives -0, which would pass an ordinary comparison.
    // Checking the bits makes sure that a plain 0 is stored. With nothing to gain in either
    // direction, the angles rest at 0 and 180.
    EXPECT_EQ(bits(s.up_vmg), bits(0.0f));
    EXPECT_EQ(bits(s.down_twa), bits(180.0f));
    EXPECT_EQ(bits(s.down_vmg), bits(0.0f));  // not -0
    EXPECT_FALSE(s.top_capped);
}

// The foil has to stay out because its factor depends on the wind itself: at 20 kt it would be
// 1.04, but at 70 kt it has faded to 1, and column 700 would no longer equal column 200.
TEST(SpeedTable, BeyondThePolarsLastWindTheLastColumnHolds) {
    // The small polar ends at 20 kt; without the foil nothing follows the column's own wind.
    const SpeedTable table = build_speed_table(*small_boat(), kOptionLight | kOptionHull, false);
    for (std::size_t r = 0; r < kTableRows; ++r) {
        for (std::size_t col : {201u, 350u, 700u}) {
            ASSERT_EQ(bits(table.speed[r * 701 + col]), bits(table.speed[r * 701 + 200])) << r << " " << col;
            ASSERT_EQ(table.sail[r * 701 + col], table.sail[r * 701 + 200]) << r << " " << col;
        }
    }
}

TEST(SpeedTable, CapHoldsEveryCellAndFlagsTheColumnsThatReachIt) {
    const BoatPtr boat = small_boat();
    // The literals below rely on the small boat's cap being 9.
    ASSERT_EQ(boat->max_speed, 9.0f);
    const SpeedTable capped = build_speed_table(*boat, 31, true);
    const SpeedTable free = build_speed_table(*boat, 31, false);
    EXPECT_LE(*std::ranges::max_element(capped.speed), 9.0f);
    EXPECT_GT(*std::ranges::max_element(free.speed), 9.0f);  // the spi's 10 kt and more
    std::size_t flagged = 0;
    for (std::size_t col = 0; col < kTableColumns; ++col) {
        EXPECT_EQ(capped.columns[col].top_capped, capped.columns[col].top_speed >= 9.0f) << col;
        EXPECT_FALSE(free.columns[col].top_capped) << col;
        flagged += capped.columns[col].top_capped;
    }
    // Some columns must reach the cap and some must not, or the comparison in the loop would have
    // shown one side only. Column 0, with no wind, can never reach it.
    EXPECT_GT(flagged, 0u);
    EXPECT_LT(flagged, kTableColumns);
}

TEST(SpeedTable, OptionSetsWithTheSameFiveLowBitsShareOneTable) {
    const BoatPtr boat = fresh_packaged_boat("imoca");
    ASSERT_NE(boat, nullptr);
    // 1023 has ten bits set, and the lookup keeps 1023 & 31 = 31. 63 reduces to 31 as well, while
    // 15 lacks one of the five bits and gets a table of its own.
    const SpeedTablePtr all = speed_table(*boat, 1023, true);
    EXPECT_EQ(all->options, 31);
    EXPECT_TRUE(all->clamp);
    // Compares addresses: the cache must return the same object, not an equal copy.
    EXPECT_EQ(speed_table(*boat, 31, true).get(), all.get());
    EXPECT_EQ(speed_table(*boat, 63, true).get(), all.get());  // winch changes no speed
    EXPECT_NE(speed_table(*boat, 1023, false).get(), all.get());
    EXPECT_NE(speed_table(*boat, 15, true).get(), all.get());

    const SailTablesPtr sails = sail_tables(*boat, 1023, true);
    EXPECT_EQ(sails->options, 31);
    EXPECT_EQ(sail_tables(*boat, 31, true).get(), sails.get());
    EXPECT_EQ(sail_tables(*boat, 63, true).get(), sails.get());
}

TEST(SpeedTable, ConcurrentFirstCallsGetTheSameTable) {
    // Takes a new boat in each round, since the race is on the first call and a filled cache would
    // not show it.
    for (int round = 0; round < 3; ++round) {
        const BoatPtr boat = fresh_packaged_boat("class40");
        ASSERT_NE(boat, nullptr);
        SpeedTablePtr a, b;
        SailTablesPtr sa, sb;
        // Neither thread goes on until both have arrived, which brings the first calls as close
        // together as possible.
        std::latch start(2);
        {
            // The jthreads join at the closing brace of this block, so the four pointers are read
            // only after both threads have finished writing them.
            std::jthread first([&] {
                start.arrive_and_wait();
                a = speed_table(*boat, 1023, false);
                sa = sail_tables(*boat, 7, false);
            });
            std::jthread second([&] {
                start.arrive_and_wait();
                b = speed_table(*boat, 31, false);
                // 992 sets the five bits above the low ones, so 7 | 992 = 999 still reduces to 7.
                sb = sail_tables(*boat, 7 | 992, false);  // the same five low bits
            });
        }
        ASSERT_NE(a, nullptr);
        ASSERT_NE(sa, nullptr);
        EXPECT_EQ(a.get(), b.get());
        EXPECT_EQ(sa.get(), sb.get());
        // One table kept means that the losing call left no second entry behind, even if both
        // threads had started to build.
        EXPECT_EQ(boat->caches.speed_tables.kept(), 1u);
        EXPECT_EQ(boat->caches.sail_tables.kept(), 1u);
    }
}

}  // namespace
}  // namespace mrv::boat
