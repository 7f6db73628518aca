/*
 * Builds a boat's tables with build_sail_tables and checks which sails get cells under given
 * options, that the first row is zero and that the cap holds. Each table is one flat list, row
 * after row. A sail's index among the tables is its id less one, which is also its bit in the
 * mask.
 */
#include "boat/sail_tables.hpp"

#include <gtest/gtest.h>

#include "table_fixture.hpp"

namespace mrv::boat {
namespace {

using namespace testing_support;

struct AllowedCase {
    Options options;
    SailMask full;  // the sails whose lists hold every cell
};

TEST(SailTables, ListsOnlyForTheSailsTheOptionsAllow) {
    const BoatPtr boat = small_boat();
    // Jib and Spi always; light adds LightJib and LightGnk, heavy Staysail and HeavyGnk, reach
    // Code0; foil and hull add none.
    const AllowedCase cases[] = {{0, 0b0000011},
                                 {kOptionLight, 0b1001011},
                                 {kOptionHeavy, 0b0100111},
                                 {kOptionReach, 0b0010011},
                                 {kOptionFoil | kOptionHull, 0b0000011},
                                 {31, 0b1111111}};
    // Bit 0 stands for sail 1: 0b1001011 sets bits 0, 1, 3 and 6, so sails 1, 2, 4 and 7 have
    // tables.
    for (const AllowedCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "options " << c.options);
        const SailTables t = build_sail_tables(*boat, c.options, false);
        EXPECT_EQ(t.allowed, c.full);
        EXPECT_EQ(t.options, c.options);
        for (std::size_t i = 0; i < kSailCount; ++i) {
            const bool full = (c.full & (1u << i)) != 0;
            // A sail that is not allowed has an empty list, not one full of zeros, so code must
            // know the sail is allowed before indexing its table.
            EXPECT_EQ(t.tables[i].size(), full ? kTableCells : 0u) << "sail " << i + 1;
        }
    }
}

TEST(SailTables, RowZeroIsZeroForEverySail) {
    const BoatPtr boat = fresh_packaged_boat("imoca");
    ASSERT_NE(boat, nullptr);
    // 31 allows all seven sails, which the loop needs: indexing an empty table would read out of
    // bounds.
    const SailTables t = build_sail_tables(*boat, 31, true);
    for (const auto& table : t.tables) {
        for (std::size_t col = 0; col < kTableColumns; ++col) ASSERT_EQ(table[col], 0.0f) << col;
    }
}

TEST(SailTables, CapHoldsEveryCellOfEverySail) {
    const BoatPtr boat = small_boat();
    const SailTables t = build_sail_tables(*boat, 31, true);
    EXPECT_TRUE(t.clamp);
    for (const auto& table : t.tables) {
        // ASSERT stops at the first cell over the cap, where EXPECT would report each one.
        for (float v : table) ASSERT_LE(v, 9.0f);
    }
    const SailTables free = build_sail_tables(*boat, 31, false);
    // Row 1200, column 200, at 701 columns a row, is cell 841,400. It exceeds 9 without the cap,
    // which shows that the limit tested above has an effect.
    EXPECT_GT(free.table(Sail::Spi)[1200 * 701 + 200], 9.0f);
}

}  // namespace
}  // namespace mrv::boat
