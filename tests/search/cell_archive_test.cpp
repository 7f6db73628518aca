/*
 * Exercises the archive that keeps a short list of rows per cell, best progress first, thinned by
 * dominance. A row beats another when its progress is at least as high and its stamina plus the
 * tolerance reaches the other's. The tests go from the archive's shape and cell numbering, through
 * inserts within a cell and across levels, to draining, merging chunks and building a front.
 * Configuring comes first, since it fixes which cells insert accepts. Expected lists of tags state
 * both which rows survive and their order.
 */
#include "search/internal/cell_archive.hpp"
#include "archive_settings.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "search/internal/cell_archive_slot.hpp"
#include "support/non_finite.hpp"

namespace mrv::search {
namespace {

using mrv::test_support::kNaN;

// A row known by its tag (kept in the parent field), so rows holding NaN can be told apart.
struct Offer {
    double progress;
    double stamina;
    std::uint32_t tag;
};

// The tag also goes into the time, as 1000 plus the tag, so a point and a node can be traced to
// the same row.
SearchNode node(const Offer& o) {
    SearchNode n;
    n.progress = o.progress;
    n.front.stamina = o.stamina;
    n.front.time = 1000.0 + o.tag;
    n.path.parent = o.tag;
    n.path.lat = o.tag;
    return n;
}

std::vector<std::uint32_t> tags(std::span<const SearchNode> rows) {
    std::vector<std::uint32_t> out;
    for (const SearchNode& r : rows) out.push_back(r.path.parent);
    return out;
}

using search_fixture::archive_settings;

// A sector is 360 / stage_sectors degrees wide and the fan opens to both sides, so the count is 2
// * fan / width rounded up: 200.2 / 0.36 = 556.1 gives 557. A fan that is negative or not a number
// still leaves one sector. Labels are held to 1 to 255, levels to at least 1.
TEST(CellArchive, Configuration) {
    struct Case {
        const char* name;
        std::uint64_t stage_sectors;
        double fan;
        bool tack_key;
        std::uint64_t labels;
        std::uint64_t levels;
        double width;
        std::uint64_t sectors, keys, labels_out, levels_out;
    };
    const Case cases[] = {
        {"defaults", 1440, 110, true, 1, 1, 0.25, 880, 2, 1, 1},
        {"no sector count acts as one", 0, 110, true, 1, 1, 360, 1, 2, 1, 1},
        {"one sector, wide fan", 1, 180, false, 1, 1, 360, 1, 1, 1, 1},
        {"fan not a whole number of sectors", 1000, 100.1, true, 1, 1, 0.36, 557, 2, 1, 1},
        {"fan not a number", 1440, kNaN, true, 1, 1, 0.25, 1, 2, 1, 1},
        {"negative fan", 1440, -10, true, 1, 1, 0.25, 1, 2, 1, 1},
        {"labels 0 acts as 1", 360, 90, false, 0, 1, 1, 180, 1, 1, 1},
        {"labels 300 acts as 255", 360, 90, false, 300, 1, 1, 180, 1, 255, 1},
        {"levels 0 acts as 1", 360, 90, true, 3, 0, 1, 180, 2, 3, 1},
        {"night levels", 360, 90, true, 3, 4, 1, 180, 2, 3, 4},
    };
    for (const Case& c : cases) {
        SearchSettings s = archive_settings(c.labels, 1, c.tack_key);
        s.fan = c.fan;
        const CellArchive a = CellArchive::empty(c.stage_sectors, s, c.levels);
        EXPECT_DOUBLE_EQ(a.width(), c.width) << c.name;
        EXPECT_EQ(a.sectors(), c.sectors) << c.name;
        EXPECT_EQ(a.keys(), c.keys) << c.name;
        EXPECT_EQ(a.labels(), c.labels_out) << c.name;
        EXPECT_EQ(a.levels(), c.levels_out) << c.name;
        EXPECT_EQ(a.cells(), c.sectors * c.keys * c.levels_out) << c.name;
        EXPECT_TRUE(a.used().empty()) << c.name;
        EXPECT_EQ(a.stored_rows(), 0u) << c.name;
        // Every cell of the shape exists and is empty.
        EXPECT_TRUE(a.live(a.cells() - 1).empty()) << c.name;
    }
}

// A cell's number is (sector * keys + key) * levels + level, so the levels of one sector and tack
// lie side by side: sector 1, tack false, level 1 gives (1 * 2 + 0) * 3 + 1 = 7.
TEST(CellArchive, CellOfFollowsTheBlockShape) {
    const CellArchive two = CellArchive::empty(360, archive_settings(1, 1), 3);  // 220 sectors, 2 keys, 3 levels
    EXPECT_EQ(two.cell_of(0, false, 0), 0u);
    EXPECT_EQ(two.cell_of(0, false, 2), 2u);
    EXPECT_EQ(two.cell_of(0, true, 0), 3u);
    EXPECT_EQ(two.cell_of(1, false, 1), 7u);
    EXPECT_EQ(two.cell_of(219, true, 2), two.cells() - 1);
    EXPECT_EQ(two.cell_of(500, true, 9), two.cells() - 1);  // sector and level capped
    const CellArchive one = CellArchive::empty(360, archive_settings(1, 1, false), 1);
    EXPECT_EQ(one.cell_of(5, true, 0), 5u);  // tacks share cells
}

// Storage is taken per cell, not per row: the first insert sets aside room for all the cell's
// labels, so one row already makes stored_rows 3. used() lists cells by first use, not by number,
// hence 42 before 7.
TEST(CellArchive, FirstUseReservesTheCellsRows) {
    CellArchive a = CellArchive::empty(1440, archive_settings(3, 1), 1);
    a.insert(42, node({5, 50, 1}));
    EXPECT_EQ(std::vector<std::uint32_t>(a.used().begin(), a.used().end()), std::vector<std::uint32_t>{42});
    EXPECT_EQ(a.stored_rows(), 3u);
    EXPECT_EQ(tags(a.live(42)), std::vector<std::uint32_t>{1});
    a.insert(7, node({5, 50, 2}));
    a.insert(42, node({6, 40, 3}));  // a cell in use takes no more storage
    EXPECT_EQ(std::vector<std::uint32_t>(a.used().begin(), a.used().end()), (std::vector<std::uint32_t>{42, 7}));
    EXPECT_EQ(a.stored_rows(), 6u);
    EXPECT_EQ(tags(a.live(42)), (std::vector<std::uint32_t>{3, 1}));
}

// Offers in order into one cell; the cell's live rows, best first, by tag.
struct CellCase {
    const char* name;
    std::uint64_t labels;
    double tolerance;
    std::vector<Offer> offers;
    std::vector<std::uint32_t> kept;
};

// A kept row that beats the candidate drops it before the candidate can remove anything. This
// settles near ties: at equal progress, staminas 50 and 50.9 beat each other under tolerance 1,
// and the kept row stays. An unbeaten candidate is ranked by progress, and the last row goes if
// the cell is over its labels, so with one label (6, 48.5) replaces (5, 50) without beating it.
TEST(CellArchive, DominanceInOneCell) {
    // A candidate goes in front of the first row with less progress, and no comparison with NaN
    // holds. So once (12, 99) has removed (10, 50), it finds no such row and lands behind the NaN
    // row, giving {2, 3}.
    const CellCase cases[] = {
        // One label, tolerance 1.
        {"more progress, a little less stamina: beats", 1, 1, {{5, 50, 1}, {6, 49.5, 2}}, {2}},
        {"more progress, much less stamina: still the best place", 1, 1, {{5, 50, 1}, {6, 48.5, 2}}, {2}},
        {"equal row is dropped", 1, 1, {{5, 50, 1}, {5, 50, 2}}, {1}},
        {"less progress, more stamina: no place", 1, 1, {{5, 50, 1}, {4, 60, 2}}, {1}},
        {"equal progress, stamina within slack: kept row wins", 1, 1, {{5, 50, 1}, {5, 50.9, 2}}, {1}},
        {"equal progress, stamina beyond slack: candidate wins", 1, 1, {{5, 50, 1}, {5, 51.1, 2}}, {2}},
        {"no slack: equal progress, more stamina wins", 1, 0, {{5, 50, 1}, {5, 50.1, 2}}, {2}},
        {"no slack: less stamina loses", 1, 0, {{5, 50, 1}, {5, 49.9, 2}}, {1}},
        // Three labels, tolerance 1: the example where no pair beats another.
        {"three incomparable rows by progress", 3, 1, {{10, 50, 1}, {8, 60, 2}, {9, 55, 3}, {7, 70, 4}}, {1, 3, 2}},
        {"a better row pushes the last out", 3, 1, {{10, 50, 1}, {8, 60, 2}, {9, 55, 3}, {11, 45, 4}}, {4, 1, 3}},
        {"a candidate removes every row it beats", 3, 1, {{10, 50, 1}, {8, 60, 2}, {9, 55, 3}, {12, 61, 4}}, {4}},
        {"removal frees a place below", 3, 1, {{10, 50, 1}, {8, 60, 2}, {9, 55, 3}, {8.5, 62, 4}}, {1, 3, 4}},
        {"equal progress, neither beats: the older stays first", 3, 1, {{9, kNaN, 1}, {9, 50, 2}}, {1, 2}},
        // Rows that are not numbers beat nothing and are beaten by nothing.
        {"NaN progress is stored after the live rows", 3, 1, {{10, 50, 1}, {kNaN, 99, 2}}, {1, 2}},
        {"a better row removes what it beats, not the NaN row",
         3,
         1,
         {{10, 50, 1}, {kNaN, 99, 2}, {12, 99, 3}},
         {2, 3}},
        {"a worse row goes after the NaN row", 3, 1, {{10, 50, 1}, {kNaN, 99, 2}, {8, 80, 3}}, {1, 2, 3}},
        {"NaN progress with no place is dropped", 2, 1, {{10, 50, 1}, {9, 60, 2}, {kNaN, 99, 3}}, {1, 2}},
        {"NaN stamina is neither beaten nor beats", 3, 1, {{5, 50, 1}, {6, kNaN, 2}, {7, 99, 3}}, {3, 2}},
        {"a NaN row first survives a better one", 2, 1, {{kNaN, kNaN, 1}, {100, 100, 2}}, {1, 2}},
        {"a slack that is not a number makes nothing beat", 2, kNaN, {{5, 50, 1}, {5, 50, 2}, {6, 60, 3}}, {3, 1}},
    };
    for (const CellCase& c : cases) {
        CellArchive a = CellArchive::empty(1440, archive_settings(c.labels, c.tolerance), 1);
        for (const Offer& o : c.offers) a.insert(11, node(o));
        EXPECT_EQ(tags(a.live(11)), c.kept) << c.name;
    }
}

// Offers into cells of one block of three levels; the live rows of each level afterwards.
struct LevelOffer {
    std::uint64_t level;
    Offer offer;
};

// Rows are dropped by their own or lower levels and remove rows on their own or higher ones.
// Higher levels are cleared before the candidate's own cell judges it: (9, 49) on level 1 removes
// (8, 50) on level 2, as 49 + 1 reaches 50, and is then dropped by (10, 48.5), as 48.5 + 1 reaches
// 49. Level 2 ends empty although the row that cleared it was not kept.
TEST(CellArchive, LevelsRemoveOnlyUpward) {
    struct Case {
        const char* name;
        std::vector<LevelOffer> offers;
        std::vector<std::uint32_t> kept[3];
    };
    const Case cases[] = {
        {"a lower level removes a row it beats", {{2, {5, 50, 1}}, {0, {6, 50, 2}}}, {{2}, {}, {}}},
        {"a lower level's row drops a candidate", {{0, {6, 50, 1}}, {2, {5, 50, 2}}}, {{1}, {}, {}}},
        {"a higher level never removes lower rows",
         {{0, {5, 50, 1}}, {1, {5, 60, 2}}, {2, {9, 90, 3}}},
         {{1}, {2}, {3}}},
        // With the slack, the level-1 row beats the candidate but not the level-2 row it removes.
        {"removal stands though the own cell drops the candidate",
         {{2, {8, 50, 2}}, {1, {10, 48.5, 1}}, {1, {9, 49, 4}}},
         {{}, {1}, {}}},
        {"removal keeps the survivors' order",
         {{2, {10, 10, 1}}, {2, {9, 90, 2}}, {2, {8, 95, 3}}, {0, {9.5, 89.5, 4}}},
         {{4}, {}, {1, 3}}},
    };
    for (const Case& c : cases) {
        SearchSettings s = archive_settings(3, 1);
        CellArchive a = CellArchive::empty(360, s, 3);
        // This is the block's level 0 cell; insert gets only a cell number, so adding the level to
        // it is what places the row on that level.
        const std::uint64_t block = a.cell_of(20, true, 0);
        for (const LevelOffer& o : c.offers) a.insert(block + o.level, node(o.offer));
        for (std::uint64_t level = 0; level < 3; ++level) {
            EXPECT_EQ(tags(a.live(block + level)), c.kept[level]) << c.name << ", level " << level;
        }
    }
}

// Within one block (10, 90) on level 0 would beat both (1, 1) rows. They survive because dominance
// stops at the block, which is one sector on one tack.
TEST(CellArchive, BlocksAndTacksAreApart) {
    CellArchive a = CellArchive::empty(360, archive_settings(1, 1), 2);
    a.insert(a.cell_of(3, false, 0), node({10, 90, 1}));
    a.insert(a.cell_of(3, true, 1), node({1, 1, 2}));  // other tack: another block
    a.insert(a.cell_of(4, false, 1), node({1, 1, 3}));  // next sector: another block
    EXPECT_EQ(tags(a.live(a.cell_of(3, true, 1))), std::vector<std::uint32_t>{2});
    EXPECT_EQ(tags(a.live(a.cell_of(4, false, 1))), std::vector<std::uint32_t>{3});
}

// Two grounds give true here: a row on the same or a lower level beats the candidate, or its own
// cell is full of rows with more progress. Nothing beats (5, 90), since 80 + 1 does not reach 90,
// but (8, 70) and (6, 80) fill both places ahead of it. (7, 90) would rank between those two, so
// it has a place.
TEST(CellArchive, DominatedMatchesWhatInsertWouldDrop) {
    struct Case {
        const char* name;
        std::uint64_t level;
        Offer candidate;
        bool dropped;
    };
    // Level 0 holds (10, 50); level 1 holds (8, 70) and (6, 80) with two labels.
    const Case cases[] = {
        {"beaten by a lower level", 1, {9, 50, 9}, true},        {"beaten in its own cell", 1, {7, 70, 9}, true},
        {"own cell full of rows ahead", 1, {5, 90, 9}, true},    {"room at its own progress", 1, {7, 90, 9}, false},
        {"level 0 ignores higher levels", 0, {9, 90, 9}, false}, {"not a number", 1, {kNaN, 50, 9}, false},
    };
    for (const Case& c : cases) {
        CellArchive a = CellArchive::empty(360, archive_settings(2, 1), 2);
        const std::uint64_t block = a.cell_of(0, false, 0);
        a.insert(block, node({10, 50, 1}));
        a.insert(block + 1, node({8, 70, 2}));
        a.insert(block + 1, node({6, 80, 3}));
        EXPECT_EQ(a.dominated(block + c.level, c.candidate.progress, c.candidate.stamina), c.dropped) << c.name;
    }
}

// Draining walks the cells by first use, so 30 comes before 10, and gives each cell's best row
// first: tag 3 with progress 6, then tag 1.
TEST(CellArchive, DrainGivesCellsInFirstUseOrderAndEmpties) {
    CellArchive a = CellArchive::empty(360, archive_settings(2, 1), 1);
    a.insert(30, node({5, 50, 1}));
    a.insert(10, node({5, 50, 2}));
    a.insert(30, node({6, 40, 3}));
    std::vector<CellRow> out;
    a.drain_into(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].cell, 30u);
    EXPECT_EQ(out[0].row.path.parent, 3u);
    EXPECT_EQ(out[1].cell, 30u);
    EXPECT_EQ(out[1].row.path.parent, 1u);
    EXPECT_EQ(out[2].cell, 10u);
    EXPECT_TRUE(a.used().empty());
    EXPECT_EQ(a.stored_rows(), 0u);
    EXPECT_TRUE(a.live(30).empty());

    // Reconfigured for a smaller stage, the drained archive starts clean.
    a.configure(36, archive_settings(1, 1), 1);
    // The new shape has 22 sectors and 2 keys, 44 cells, so 30 is still valid and would show a row
    // left from before.
    a.insert(30, node({1, 1, 4}));
    EXPECT_EQ(tags(a.live(30)), std::vector<std::uint32_t>{4});
    EXPECT_EQ(a.stored_rows(), 1u);
}

// Chunks are drained and merged into the leg archive in front order; with the slack the
// relation is not transitive, so that order decides which rows survive.
TEST(CellArchive, MergeOrderDecides) {
    struct Case {
        const char* name;
        std::vector<std::vector<LevelOffer>> chunks;  // level = cell here
        std::vector<std::pair<std::uint64_t, std::vector<std::uint32_t>>> kept;
    };
    // In the last case, replaying tag 2 before tag 1 would lose it: tag 3 would still be there,
    // and its 50.9 + 1 reaches 51.8. With tag 1 first, tag 3 is gone, and 50 + 1 does not reach
    // 51.8.
    const Case cases[] = {
        {"equal progress within slack: the earlier chunk wins", {{{4, {10, 50, 1}}}, {{4, {10, 50.8, 2}}}}, {{4, {1}}}},
        {"and the other way round", {{{4, {10, 50.8, 2}}}, {{4, {10, 50, 1}}}}, {{4, {2}}}},
        // P (10, 50) and Q (8, 51.8) share a chunk's cell; the earlier chunk's L (9, 50.9) is
        // beaten by P and beats Q. Replayed best first, P removes L before Q meets it.
        {"rows best first within a cell", {{{4, {9, 50.9, 3}}}, {{4, {8, 51.8, 2}}, {4, {10, 50, 1}}}}, {{4, {1, 2}}}},
    };
    for (const Case& c : cases) {
        SearchSettings s = archive_settings(2, 1, false);
        CellArchive leg = CellArchive::empty(360, s, 1);
        std::vector<CellRow> pairs;
        for (const auto& chunk : c.chunks) {
            // The lease has the leg archive's stage size, settings and levels, so a drained cell
            // number means the same cell in both. It must end with each chunk, as a second one on
            // this thread would abort.
            ScratchArchiveLease lease(360, s, 1);
            for (const LevelOffer& o : chunk) lease.archive().insert(o.level, node(o.offer));
            pairs.clear();
            lease.archive().drain_into(pairs);
            for (const CellRow& p : pairs) leg.insert(p.cell, p.row);
        }
        for (const auto& [cell, want] : c.kept) EXPECT_EQ(tags(leg.live(cell)), want) << c.name << ", cell " << cell;
    }
}

// Unlike a drain, the front follows cell numbers: early is 3 * 4 = 12 and late is 50 * 4 + 2 + 1 =
// 203, so late's row comes last though it was inserted first. Within a cell the best row still
// leads, which gives tags 3, 2, 1.
TEST(CellArchive, FrontFromArchiveInIndexOrder) {
    CellArchive a = CellArchive::empty(360, archive_settings(2, 1), 2);
    const std::uint64_t late = a.cell_of(50, true, 1);
    const std::uint64_t early = a.cell_of(3, false, 0);
    a.insert(late, node({7, 50, 1}));
    a.insert(early, node({4, 50, 2}));
    a.insert(early, node({5, 40, 3}));
    const ArchiveFront front = front_from_archive(std::move(a));
    ASSERT_EQ(front.points.size(), 3u);
    ASSERT_EQ(front.nodes.size(), 3u);
    const std::uint32_t want[] = {3, 2, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(front.nodes[i].parent, want[i]);
        EXPECT_EQ(front.points[i].time, 1000.0 + want[i]);  // both halves of the same row
    }
}

TEST(CellArchive, FrontFromEmptyArchive) {
    const ArchiveFront front = front_from_archive(CellArchive::empty(1440, archive_settings(1, 1), 1));
    EXPECT_TRUE(front.points.empty());
    EXPECT_TRUE(front.nodes.empty());
}

// Valid cells are 0 to 43, so 44 is the first past the end. cell_of caps its sector and level, but
// insert takes the number as given and aborts.
TEST(CellArchiveDeathTest, CellOutsideTheTables) {
    CellArchive a = CellArchive::empty(36, archive_settings(1, 1), 1);  // 22 sectors, 2 keys
    EXPECT_DEATH(a.insert(44, node({1, 1, 1})), "cell index out of range");
}

}  // namespace
}  // namespace mrv::search
