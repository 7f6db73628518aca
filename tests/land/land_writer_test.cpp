// The writer's files follow the land index layout byte for byte: the land tests rely on it.
#include "land_writer.hpp"

#include <bit>
#include <cstring>

#include <gtest/gtest.h>

#include "support/land_fixture.hpp"

namespace mrv::land {
namespace {

using land_test::get_u32;
using land_test::Layout;

float get_f32(std::string_view bytes, std::size_t at) { return std::bit_cast<float>(get_u32(bytes, at)); }

struct CellBytes {
    std::uint64_t full, edged, centre;
    std::uint32_t first;
};

// The coast cell record of a cell, found by counting coast cells before it in the grid.
CellBytes coast_cell(std::string_view bytes, const Layout& l, std::size_t cell) {
    std::size_t ordinal = 0;
    for (std::size_t i = 0; i < cell; ++i) ordinal += bytes[l.grid_at() + i] == 2;
    std::size_t at = l.coast_at() + 28 * ordinal;
    return {Layout::u64(bytes, at), Layout::u64(bytes, at + 8), Layout::u64(bytes, at + 16), get_u32(bytes, at + 24)};
}

TEST(LandWriter, WritesTheLayout) {
    land_writer::LandShapes w;
    w.source = "one island";
    w.add_box(10.0, 10.0, 10.5, 10.5);
    w.closures.push_back({"Box", {{11.02, 11.02}, {11.08, 11.02}, {11.08, 11.08}}, std::nullopt});
    const std::string bytes = land_writer::build_index(w);
    const Layout l(bytes);
    ASSERT_EQ(bytes.substr(0, 8), "MRVLAND1");
    EXPECT_EQ(l.grid, 6'480'000u);
    EXPECT_EQ(bytes.substr(72, l.source), "one island");
    EXPECT_EQ(bytes.substr(l.closures_at(), l.closures),
              R"([{"name":"Box","polygon":[[11.02,11.02],[11.08,11.02],[11.08,11.08]]}])");
    EXPECT_EQ(bytes.size(), l.edges_at() + 16 * l.edges);
    EXPECT_EQ(l.coastline, 4u);  // the island's sides; the closure's three sides follow
    EXPECT_EQ(l.edges, 7u);

    // Row 797 holds latitudes 10.2 to 10.3; column 1900 longitudes 10.0 to 10.1.
    const std::size_t row = 797 * 3600;
    const char* g = bytes.data() + l.grid_at();
    EXPECT_EQ(g[row + 1898], 0);  // water
    EXPECT_EQ(g[row + 1899], 2);  // the west shore at 10.0 lies on its east side
    EXPECT_EQ(g[row + 1900], 2);  // ... and on this one's west side
    EXPECT_EQ(g[row + 1901], 1);  // land

    // Sub-cell bit = column in the cell + 8 × row in the cell: the shore touches column 7 of
    // cell 1899 and column 0 of cell 1900, in every row.
    const CellBytes west = coast_cell(bytes, l, row + 1899);
    EXPECT_EQ(west.edged, 0x8080808080808080u);
    EXPECT_EQ(west.full, 0u);
    EXPECT_EQ(west.centre, 0u);
    const CellBytes east = coast_cell(bytes, l, row + 1900);
    EXPECT_EQ(east.edged, 0x0101010101010101u);
    EXPECT_EQ(east.full, 0xFEFEFEFEFEFEFEFEu);
    EXPECT_EQ(east.centre, ~std::uint64_t{0});
    EXPECT_EQ(east.first, west.first + 8);  // the cells are consecutive coast cells

    // Each of those edged sub-cells lists the west side alone, ends rounded to f32.
    for (int k = 0; k < 8; ++k) {
        std::size_t a = l.ranges_at() + 4 * (east.first + static_cast<unsigned>(k));
        std::uint32_t from = get_u32(bytes, a), to = get_u32(bytes, a + 4);
        ASSERT_EQ(to - from, 1u);
        std::size_t edge = l.edges_at() + 16 * get_u32(bytes, l.refs_at() + 4 * from);
        EXPECT_EQ(get_f32(bytes, edge), 10.0f);
        EXPECT_EQ(get_f32(bytes, edge + 8), 10.0f);
        EXPECT_EQ(std::min(get_f32(bytes, edge + 4), get_f32(bytes, edge + 12)), 10.0f);
        EXPECT_EQ(std::max(get_f32(bytes, edge + 4), get_f32(bytes, edge + 12)), 10.5f);
    }

    // The ranges start at 0, rise, and end at the last edge reference.
    EXPECT_EQ(get_u32(bytes, l.ranges_at()), 0u);
    EXPECT_EQ(get_u32(bytes, l.refs_at() - 4), l.refs);
    // A closure outline makes coast cells of the water it crosses.
    EXPECT_EQ(g[789 * 3600 + 1910], 2);
}

}  // namespace
}  // namespace mrv::land
