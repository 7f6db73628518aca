// Merging a leg's chunk rows range by range must give the front of one archive fed every row in
// order, whether its scratch is fresh or kept from stages of other shapes.
#include "search/internal/stage_loop_merge.hpp"

#include <random>
#include <span>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::route {
namespace {

SearchSettings settings(std::uint64_t labels) {
    SearchSettings s;
    s.labels = labels;
    s.tolerance = 0.5;
    return s;
}

// Batches of rows with random cells, progress and stamina, each row tagged by its number.
std::vector<std::vector<CellRow>> batches_for(const CellArchive& shape, std::mt19937& rng, int count) {
    std::uniform_int_distribution<std::uint32_t> cell(0, std::uint32_t(shape.cells() - 1));
    std::uniform_real_distribution<double> value(0, 100);
    std::vector<std::vector<CellRow>> out(static_cast<std::size_t>(count));
    std::uint32_t tag = 0;
    for (auto& batch : out) {
        for (int i = 0; i < 300; ++i) {
            CellRow r;
            r.cell = cell(rng);
            r.row.progress = value(rng);
            r.row.front.stamina = value(rng);
            r.row.front.time = ++tag;
            r.row.path.parent = tag;
            batch.push_back(r);
        }
    }
    return out;
}

TEST(MergeLegRows, IsOneArchivesFrontWithFreshOrKeptScratch) {
    std::mt19937 rng(11);
    MergeScratch kept;
    struct Stage {
        std::uint64_t sectors, labels, levels;
    };
    for (const Stage& st : {Stage{1440, 1, 1}, Stage{6000, 2, 3}, Stage{360, 1, 2}, Stage{1480, 1, 1}}) {
        CellArchive one = CellArchive::empty(st.sectors, settings(st.labels), st.levels);
        const auto batches = batches_for(one, rng, 40);
        std::vector<std::span<const CellRow>> spans;
        for (const auto& b : batches) {
            spans.emplace_back(b);
            for (const CellRow& r : b) one.insert(r.cell, r.row);
        }
        const ArchiveFront want = front_from_archive(std::move(one));
        ASSERT_GT(want.points.size(), 100u);
        if (st.sectors == 6000) kept.spare_nodes.reserve(want.nodes.size() + 10);  // the spare is taken over
        for (MergeScratch* scratch : {static_cast<MergeScratch*>(nullptr), &kept}) {
            const ArchiveFront got = merge_leg_rows(spans, st.sectors, settings(st.labels), st.levels, scratch);
            ASSERT_EQ(got.points.size(), want.points.size()) << st.sectors;
            ASSERT_EQ(got.nodes.size(), want.nodes.size()) << st.sectors;
            for (std::size_t i = 0; i < want.nodes.size(); ++i) {
                ASSERT_EQ(got.nodes[i].parent, want.nodes[i].parent) << st.sectors << " row " << i;
                ASSERT_EQ(got.points[i].time, want.points[i].time) << st.sectors << " row " << i;
            }
        }
        EXPECT_EQ(kept.spare_nodes.capacity(), 0u);  // taken, or never given
    }
}

}  // namespace
}  // namespace mrv::route
