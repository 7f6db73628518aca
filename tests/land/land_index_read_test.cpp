/*
 * Builds a small land index in memory, changes some of its bytes, writes it to a temporary file
 * and checks whether reading it back gives the expected refusal or an index that answers queries.
 * Layout takes the section counts and offsets from the undamaged bytes, so that a change lands on
 * a chosen section. A change of a section's size has to go with a change of its header count, or
 * the length check refuses the file before the check under test. Random damage is tried last, and
 * the copies that still load are queried around the island.
 */
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "land/land_index.hpp"
#include "support/land_fixture.hpp"

namespace mrv::land {
namespace {

using land_test::get_u32;
using land_test::Layout;
using land_test::put_u32;
using land_test::put_u64;
using land_test::TempDir;
using land_test::write_file;

// An island with a diagonal shore and one closure: coast cells, sub-cell ranges, coastline and
// closure edges are all there to be damaged.
std::string small_index() {
    land_writer::LandShapes w;
    w.source = "small world";
    // The ring is a right triangle whose slanted side runs from longitude 10.3 at latitude 10.0 to
    // longitude 10.0 at latitude 10.23. The closure added below starts at latitude 10.25, clear of
    // the island.
    const geometry::LonLat island[] = {{10.0, 10.0}, {10.3, 10.0}, {10.0, 10.23}};
    w.add_ring(island);
    w.closures.push_back({"Gap", {{10.05, 10.25}, {10.1, 10.25}, {10.1, 10.28}}, std::nullopt});
    return land_writer::build_index(w);
}

// Replaces `count` u32 entries at `at` by nothing, and the header's count at `field` with its
// new value: the file stays consistent in length.
void drop_u32(std::string& bytes, std::size_t at, std::size_t field, std::uint64_t new_count) {
    // Four bytes are one entry, so new_count has to be the old count less one.
    bytes.erase(at, 4);
    put_u64(bytes, field, new_count);
}

// The new text's byte length goes to offset 16, and the sections behind it move along. Offsets
// taken from a Layout of the old bytes no longer fit the result if the length changed.
std::string with_closures(const std::string& bytes, std::string_view closures) {
    Layout l(bytes);
    std::string out = bytes.substr(0, l.closures_at()) + std::string(closures) + bytes.substr(l.grid_at());
    put_u64(out, 16, closures.size());
    return out;
}

// The source starts at byte 72, right after the header, and its length is kept at offset 8.
// Updating it keeps the total length right, so a bad source is refused for its text.
std::string with_source(const std::string& bytes, std::string_view source) {
    Layout l(bytes);
    std::string out = bytes.substr(0, 72) + std::string(source) + bytes.substr(l.closures_at());
    put_u64(out, 8, source.size());
    return out;
}

TEST(LandIndexRead, TheSmallIndexLoads) {
    TempDir dir;
    std::string bytes = small_index();
    Layout l(bytes);
    ASSERT_GT(l.coast, 0u);
    ASSERT_GT(l.edges, l.coastline);  // closure outlines follow the coastline
    auto index = LandIndex::read(write_file(dir.file("small.bin"), bytes));
    ASSERT_TRUE(index) << index.error().chain();
    EXPECT_EQ(index->source(), "small world");
    EXPECT_TRUE(index->land_at(10.05, 10.05));
    // This point is inside the triangle's bounding box but beyond the slanted shore, which at
    // longitude 10.2 is at latitude 10.0 + 0.23 × (1 - 0.2 / 0.3), about 10.077.
    EXPECT_FALSE(index->land_at(10.2, 10.2));
}

TEST(LandIndexRead, AWorldWithoutLandLoads) {
    TempDir dir;
    land_writer::LandShapes empty;
    std::string bytes = land_writer::build_index(empty);
    // The range table holds one entry more than there are edged sub-cells, because it also needs
    // the end of the last one's references. With no edged sub-cells, that single entry remains.
    EXPECT_EQ(Layout(bytes).ranges, 1u);
    auto index = LandIndex::read(write_file(dir.file("empty.bin"), bytes));
    ASSERT_TRUE(index) << index.error().chain();
    EXPECT_FALSE(index->land_at(10.0, 10.0));
    EXPECT_FALSE(index->crosses(10.0, 10.0, -10.0, 170.0));
}

struct Refusal {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string message;  // after the path
};

TEST(LandIndexRead, RefusesDamagedFiles) {
    const std::string good = small_index();
    const Layout l(good);
    const std::uint64_t length = good.size();
    const std::uint64_t edged = l.ranges - 1;
    // A coast cell takes 28 bytes and keeps at offset 24 the number of its first edged sub-cell.
    // Adding 1 to that number in the last cell pushes its final edged sub-cell past those stored.
    const std::size_t last_coast = l.coast_at() + 28 * (l.coast - 1);
    const std::uint32_t last_first = get_u32(good, last_coast + 24);
    const std::string not_index = " is not a land index of this version (mrv-route land build)";

    // Some rows need their numbers worked out. One more grid cell means one more byte expected. An
    // edge count of 2^61 at 16 bytes each is 2^65, beyond 64 bits. The bad edge reference equals
    // the number of edges, one past the last index. Raising range entry 1 to one above entry 2
    // makes entry 2 the one that decreases.
    const Refusal cases[] = {
        {"only a header", [](std::string& b) { b.resize(72); }, not_index},
        {"another magic", [](std::string& b) { b[7] = '2'; }, not_index},
        {"empty", [](std::string& b) { b.clear(); }, not_index},
        {"one byte short", [](std::string& b) { b.pop_back(); },
         fmt::format(" is truncated or of another grid ({} bytes, {} expected)", length - 1, length)},
        {"one byte long", [](std::string& b) { b.push_back('\0'); },
         fmt::format(" is truncated or of another grid ({} bytes, {} expected)", length + 1, length)},
        {"another grid", [](std::string& b) { put_u64(b, 24, 6'480'001); },
         fmt::format(" is truncated or of another grid ({} bytes, {} expected)", length, length + 1)},
        {"lengths that overflow", [](std::string& b) { put_u64(b, 56, std::uint64_t{1} << 61); },
         fmt::format(" is truncated or of another grid ({} bytes, more than 18446744073709551615 expected)", length)},
        {"lengths that wrap round to the file's length",
         [&](std::string& b) {
             // Unchecked, (S + 2^63) + 16 × (E + 2^59) adds up to the file's own length.
             put_u64(b, 8, l.source + (std::uint64_t{1} << 63));
             // 16 × 2^59 is 2^63, which together with the 2^63 added to the source length makes
             // 2^64, or 0 in 64-bit arithmetic.
             put_u64(b, 56, l.edges + (std::uint64_t{1} << 59));
         },
         fmt::format(" is truncated or of another grid ({} bytes, more than 18446744073709551615 expected)", length)},
        {"a source that is not UTF-8", [](std::string& b) { b = with_source(b, "ab\xff"); },
         ": the index's source: invalid UTF-8 at byte 2"},
        {"a source with a surrogate", [](std::string& b) { b = with_source(b, "\xed\xa0\x80"); },
         ": the index's source: invalid UTF-8 at byte 0"},
        {"a cell that is neither water, land nor coast", [&](std::string& b) { b[l.grid_at()] = 3; },
         ": cell 0 holds 3, not 0, 1 or 2"},
        {"a coast cell more in the grid", [&](std::string& b) { b[l.grid_at()] = 2; },
         fmt::format(": {} coast cells in the grid, {} stored", l.coast + 1, l.coast)},
        {"an edge reference out of range",
         [&](std::string& b) { put_u32(b, l.refs_at(), static_cast<std::uint32_t>(l.edges)); },
         ": an edge reference is out of range"},
        {"more coastline edges than edges", [&](std::string& b) { put_u64(b, 64, l.edges + 1); },
         fmt::format(": {} coastline edges, more than the {} edges stored", l.edges + 1, l.edges)},
        {"a sub-cell range entry missing", [&](std::string& b) { drop_u32(b, l.refs_at() - 4, 40, l.ranges - 1); },
         fmt::format(": {} sub-cell range entries for {} edged sub-cells, {} expected", l.ranges - 1, edged,
                     edged + 1)},
        {"sub-cell ranges that decrease",
         [&](std::string& b) { put_u32(b, l.ranges_at() + 4, get_u32(b, l.ranges_at() + 8) + 1); },
         ": the sub-cell ranges decrease at entry 2"},
        {"a sub-cell range beyond the edge references",
         [&](std::string& b) { put_u32(b, l.refs_at() - 4, static_cast<std::uint32_t>(l.refs + 1)); },
         fmt::format(": sub-cell range entry {} points beyond the {} edge references", l.ranges - 1, l.refs)},
        {"a coast cell's edged sub-cells beyond the ranges",
         [&](std::string& b) { put_u32(b, last_coast + 24, last_first + 1); },
         fmt::format(": coast cell {} numbers its edged sub-cells beyond the {} stored", l.coast - 1, edged)},
        {"a coast cell's first number far out", [&](std::string& b) { put_u32(b, l.coast_at() + 24, 0xFFFF'FFFF); },
         fmt::format(": coast cell 0 numbers its edged sub-cells beyond the {} stored", edged)},
    };
    TempDir dir;
    for (const Refusal& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        std::string path = write_file(dir.file("damaged.bin"), bytes);
        auto index = LandIndex::read(path);
        ASSERT_FALSE(index) << c.what;
        EXPECT_EQ(index.error().chain(), path + c.message) << c.what;
    }
}

TEST(LandIndexRead, RefusesClosuresThatAreNotAJsonArrayOfClosures) {
    const std::string good = small_index();
    const std::string_view cases[] = {
        "{}", "[] x", R"([{"name": "A"}])", R"([{"name": "A", "polygon": [[1, 2, 3]]}])", "",
    };
    TempDir dir;
    for (std::string_view closures : cases) {
        std::string path = write_file(dir.file("closures.bin"), with_closures(good, closures));
        auto index = LandIndex::read(path);
        ASSERT_FALSE(index) << closures;
        EXPECT_EQ(index.error().message(), path) << closures;
        // The chain has at least three levels: the path, the section, and what was wrong with its
        // text. The pointer is checked before the next line follows it.
        ASSERT_NE(index.error().cause(), nullptr);
        EXPECT_EQ(index.error().cause()->message(), "the index's closures") << closures;
        EXPECT_NE(index.error().cause()->cause(), nullptr) << closures;
    }
}

TEST(LandIndexRead, ReportsAFileThatCannotBeRead) {
    TempDir dir;
    std::string path = dir.file("absent.bin");
    auto index = LandIndex::read(path);
    ASSERT_FALSE(index);
    EXPECT_EQ(index.error().chain(), "reading " + path + " (mrv-route land build): No such file or directory");
}

TEST(LandIndexRead, AFileBeyondTheBoundIsRefusedBeforeItIsRead) {
    // A sparse file that claims a tebibyte: refused on its size, before any buffer is asked for.
    TempDir dir;
    std::string path = write_file(dir.file("huge.bin"), small_index());
    // 2^40 is the 1099511627776 in the message, 1024 times the bound of 1024 MiB, which is 2^30
    // bytes.
    std::filesystem::resize_file(path, std::uint64_t{1} << 40);
    auto index = LandIndex::read(path);
    ASSERT_FALSE(index);
    EXPECT_EQ(index.error().chain(), "reading " + path +
                                         " (mrv-route land build): the file holds 1099511627776 bytes, more than the "
                                         "1024 MiB a land index may hold");
}

// Whatever bytes a damaged file holds past its header, it is refused or it answers: queries
// never read outside what was loaded (run under the address sanitizer to see it).
// Two hundred damaged copies, in four shards of fifty with their own seeds, so the shards run side
// by side (each copy is a whole world grid: slow under the sanitizers).
class DamagedSections : public testing::TestWithParam<int> {};

TEST_P(DamagedSections, NeverLeadQueriesAstray) {
    const std::string good = small_index();
    const Layout l(good);
    // Fixed seeds, 7 to 10 over the four shards, make a failing round repeatable.
    std::mt19937_64 rng(7 + static_cast<std::uint64_t>(GetParam()));
    // Positions start at the coast cells, so the header's counts stay as they were and the damage
    // gets past the length check.
    std::uniform_int_distribution<std::size_t> where(l.coast_at(), good.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    TempDir dir;
    int loaded = 0;
    for (int round = 0; round < 50; ++round) {
        std::string bytes = good;
        // Even rounds write one byte and odd rounds two, since k counts down from round % 2 to 0
        // inclusive. A write may happen to repeat the old value.
        for (int k = round % 2; k >= 0; --k) bytes[where(rng)] = static_cast<char>(byte(rng));
        auto index = LandIndex::read(write_file(dir.file("fuzzed.bin"), bytes));
        if (!index) continue;
        ++loaded;
        // The sweep takes in the island, the closure and a margin around them, with a short
        // slanted segment from each point. The answers are dropped, because damaged coordinates
        // may rightly give either result.
        for (double lat = 9.95; lat < 10.3; lat += 0.01) {
            for (double lon = 9.95; lon < 10.35; lon += 0.01) {
                (void)index->land_at(lat, lon);
                (void)index->crosses(lat, lon, lat + 0.07, lon - 0.05);
            }
        }
    }
    // If each copy were refused, the queries above would never run and the test would pass without
    // trying anything.
    EXPECT_GT(loaded, 0);  // some damage (edge coordinates, masks) loads and is queried
}

INSTANTIATE_TEST_SUITE_P(LandIndexRead, DamagedSections, testing::Range(0, 4));

}  // namespace
}  // namespace mrv::land
