#include "search/internal/step_speed.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/boat_setup_fixture.hpp"
#include "support/non_finite.hpp"

namespace mrv::search {
namespace {

using mrv::test_support::kInf;
using mrv::test_support::kNaN;

struct BracketCase {
    double twa, tws;
    std::uint32_t i0, i1, j0, j1;
    std::uint32_t nearest_row, nearest_column;
};

// Folding, clamping and the guard against values that are not numbers: every index lands
// inside the 1801 x 701 tables.
TEST(TableBracket, FoldsClampsAndGuards) {
    const BracketCase cases[] = {
        {0, 0, 0, 1, 0, 1, 0, 0},
        {-45.25, 12.34, 452, 453, 123, 124, 453, 123},  // the side of the wind does not matter
        {180, 70, 1800, 1800, 700, 700, 1800, 700},  // the last row and column repeat
        {200, 5, 1600, 1601, 50, 51, 1600, 50},  // beyond 180: mirrored
        {-190, 5, 1700, 1701, 50, 51, 1700, 50},
        {540, 5, 1800, 1800, 50, 51, 1800, 50},
        {kNaN, kNaN, 0, 1, 0, 1, 0, 0},
        {kInf, kInf, 0, 1, 700, 700, 0, 700},
        {90, -3, 900, 901, 0, 1, 900, 0},
        {90, 95, 900, 901, 700, 700, 900, 700},
        {10.26, 0.06, 102, 103, 0, 1, 103, 1},  // nearest: halves and above round up
    };
    for (const BracketCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.twa) + " " + std::to_string(c.tws));
        const TableBracket b = table_bracket(c.twa, c.tws);
        // Angles of whole tenths may fall a hair below their row in f32: accept that row.
        EXPECT_TRUE(b.i0 == c.i0 || (b.i0 + 1 == c.i0 && b.wa > 0.999f)) << b.i0;
        EXPECT_LE(b.i1, 1800u);
        EXPECT_LE(b.j1, 700u);
        EXPECT_EQ(b.i1, std::min(b.i0 + 1, 1800u));
        EXPECT_TRUE(b.j0 == c.j0 || (b.j0 + 1 == c.j0 && b.ww > 0.999f)) << b.j0;
        EXPECT_EQ(b.j1, std::min(b.j0 + 1, 700u));
        EXPECT_GE(b.wa, 0.0f);
        EXPECT_LT(b.wa, 1.0f);
        EXPECT_GE(b.ww, 0.0f);
        EXPECT_LT(b.ww, 1.0f);
        EXPECT_EQ(b.nearest, c.nearest_row * 701 + c.nearest_column);
    }
}

// The bracket's floor and nearest cell are those of the library's floor and round on the same
// f32 values, halves included, over a sweep of angles and speeds in both tables' ranges.
TEST(TableBracket, FloorAndNearestAreTheLibrarys) {
    auto reference = [](double twa, double tws) {
        float ia = std::fabs(static_cast<float>(twa)) / 0.1f;
        ia = ia > 0.0f ? (ia < 1800.0f ? ia : 1800.0f) : 0.0f;
        const float w = static_cast<float>(tws);
        float iw = (w > 0.0f ? w : 0.0f) / 0.1f;
        iw = iw < 700.0f ? iw : 700.0f;
        const auto ra = static_cast<std::uint32_t>(std::round(ia));
        const auto rw = static_cast<std::uint32_t>(std::round(iw));
        return std::array<std::uint32_t, 3>{static_cast<std::uint32_t>(std::floor(ia)),
                                            static_cast<std::uint32_t>(std::floor(iw)),
                                            std::min(ra, 1800u) * 701 + std::min(rw, 700u)};
    };
    int checked = 0;
    for (int k = -1800 * 4; k <= 1800 * 4; ++k) {
        const double twa = k * 0.025;  // quarters of a tenth: halves among them
        for (double tws : {0.0, 0.05, 0.25, 12.349999, 12.35, 35.05, 69.95, 70.0}) {
            const TableBracket b = table_bracket(twa, tws);
            const auto r = reference(twa, tws);
            ASSERT_EQ(b.i0, r[0]) << twa << " " << tws;
            ASSERT_EQ(b.j0, r[1]) << twa << " " << tws;
            ASSERT_EQ(b.nearest, r[2]) << twa << " " << tws;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100000);
}

// A hand-made table: rows are twa, columns tws; the corners 1 (i0, j0), 2 (i0, j1), 3 (i1, j0)
// and 4 (i1, j1) blend to 2 at a quarter of the way down and half across.
TEST(SailTableSpeed, BlendsRowsAsTwaAndColumnsAsTws) {
    std::vector<float> table(boat::kTableCells, 0.0f);
    std::vector<std::uint8_t> best(boat::kTableCells, 9);  // no valid sail anywhere
    TableSpeeds t;
    t.best_sail = best.data();
    t.sail[1] = table.data();  // only the Spi has a table
    TableBracket b;
    b.i0 = 10;
    b.i1 = 11;
    b.j0 = 20;
    b.j1 = 21;
    b.wa = 0.25f;
    b.ww = 0.5f;
    b.nearest = 10 * 701 + 21;
    table[10 * 701 + 20] = 1;
    table[10 * 701 + 21] = 2;
    table[11 * 701 + 20] = 3;
    table[11 * 701 + 21] = 4;
    EXPECT_EQ(sail_table_speed(t, 2, b), 2.0f);
    EXPECT_EQ(sail_table_speed(t, 1, b), 0.0f);  // no table: a sail the options do not allow
    EXPECT_EQ(sail_table_speed(t, 0, b), 0.0f);
    EXPECT_EQ(sail_table_speed(t, 8, b), 0.0f);
    EXPECT_EQ(table_sail_at(t, b.nearest), 1);  // a stored value outside 1..7 reads as Jib
    best[b.nearest] = 0;
    EXPECT_EQ(table_sail_at(t, b.nearest), 1);
    best[b.nearest] = 7;
    EXPECT_EQ(table_sail_at(t, b.nearest), 7);
}

struct SpeedCase {
    boat::Options options;
    double twa, tws;
    std::uint8_t sail;
    std::uint8_t best_sail;
    double best, speed;
};

// The same answers from the dense tables and from the polar: the polar is bilinear inside its
// cells, which the fine grid reproduces.
TEST(TableSpeedAt, TablesAndPolarAgree) {
    const SpeedCase cases[] = {
        {0, 90, 15, 1, 1, 10, 10},  // Jib 10 against Spi 9
        {0, -130, 15, 1, 2, 12, 10},  // Spi 12
        {0, 120, 5.05, 2, 2, 6.06, 6.06},  // half-way up the wind ramp
        {boat::kOptionReach, 60, 15, 1, 5, 10.1, 10},  // Code0 is allowed with reach
        {0, 60, 15, 5, 1, 10, 0},  // Code0 without reach: no table, and the polar's speed differs
        {0, 75, 15, 2, 1, 10, 8.5},  // Spi half-way from 8 to 9
        {0, 0, 15, 1, 1, 0, 0},  // no sail moves: Jib at 0
    };
    for (bool tables : {true, false}) {
        for (const SpeedCase& c : cases) {
            SCOPED_TRACE(std::to_string(tables) + " " + std::to_string(c.twa) + " " + std::to_string(c.tws));
            const BoatSetup s = boat_fixture::setup(c.options, 0, tables);
            const TableSpeedAt at = table_speed_at(s, c.twa, c.tws, c.sail);
            EXPECT_EQ(at.best_sail, c.best_sail);
            EXPECT_NEAR(at.best, c.best, 1e-5);
            if (tables || c.sail != 5 || (c.options & boat::kOptionReach) != 0) {
                EXPECT_NEAR(at.speed, c.speed, 1e-5);
            } else {
                EXPECT_NEAR(at.speed, 10.1, 1e-5);  // the polar answers for any sail
            }
            EXPECT_EQ(boat::sail_id(s.best_sail(c.twa, c.tws)), c.best_sail);
        }
    }
}

TEST(TableSpeedAt, CapsReportedSpeedsButPicksOnUncapped) {
    // Cap at 9: the Spi's 12 and the Jib's 10 both read 9, and the Spi still wins.
    boat::PolarPayload p = boat_fixture::payload();
    p.max_speed = 9.0;
    boat::BoatEntry e;
    e.id = "capped";
    e.polar_id = 4;
    auto b = boat::build_boat(e, p, boat::JsonText{}, boat_fixture::game_rules());
    ASSERT_TRUE(b.has_value()) << b.error().chain();
    for (bool tables : {true, false}) {
        const BoatSetup s = BoatSetup::make(*b, 0, {.clamp = true}, tables);
        const TableSpeedAt at = table_speed_at(s, 130, 15, 1);
        EXPECT_EQ(at.best_sail, 2) << tables;
        EXPECT_NEAR(at.best, 9, 1e-6) << tables;
        EXPECT_NEAR(at.speed, 9, 1e-6) << tables;
    }
}

}  // namespace
}  // namespace mrv::search
