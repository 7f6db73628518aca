// Merging a leg's chunk rows range by range must give the front of one archive fed every row in
// order, whether its scratch is fresh or kept from stages of other shapes; its ranges, run on
// plain threads, must share nothing.
#include "search/internal/leg_merge.hpp"

#include <limits>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::search {
namespace {

SearchSettings leg_settings(std::uint64_t labels) {
    SearchSettings s;
    s.labels = labels;
    s.tolerance = 0.5;
    return s;
}

// Batches of rows with random cells, progress and stamina, each row tagged by its number.
std::vector<std::vector<CellRow>> batches_for(const CellArchive& shape, std::mt19937& rng, int count, int rows = 300) {
    std::uniform_int_distribution<std::uint32_t> cell(0, std::uint32_t(shape.cells() - 1));
    std::uniform_real_distribution<double> value(0, 100);
    std::vector<std::vector<CellRow>> out(static_cast<std::size_t>(count));
    std::uint32_t tag = 0;
    for (auto& batch : out) {
        for (int i = 0; i < rows; ++i) {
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
        CellArchive one = CellArchive::empty(st.sectors, leg_settings(st.labels), st.levels);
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
            const ArchiveFront got = merge_leg_rows(spans, st.sectors, leg_settings(st.labels), st.levels, scratch);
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

// The leg merge's ranges run on plain threads, each with its own archive, writing its own slice
// of one front: what the merge does on the pool's workers, with the threads' start and end the
// only synchronisation, where the thread sanitizer sees every access. Run under it, any range
// that touched another's cells, or state that the archives share, is reported; the front must
// also be the merge's own.
TEST(MergeOnPlainThreads, RangesShareNothingAndGiveTheMergesFront) {
    const SearchSettings merge_settings = leg_settings(2);
    const std::uint64_t sectors = 1440, levels = 2;
    CellArchive shape = CellArchive::empty(sectors, merge_settings, levels);
    std::mt19937 rng(5);
    const auto batches = batches_for(shape, rng, 24, 400);
    std::vector<std::span<const CellRow>> spans(batches.begin(), batches.end());
    const ArchiveFront want = merge_leg_rows(spans, sectors, merge_settings, levels);

    // The merge's partition: whole blocks of cells (one sector and tack, every level) per range.
    const std::uint64_t ranges = 8;
    const std::uint64_t per_block = shape.levels();
    const std::uint64_t blocks = shape.cells() / per_block;
    std::vector<CellArchive> archives;
    for (std::uint64_t p = 0; p < ranges; ++p) archives.push_back(CellArchive::empty(sectors, merge_settings, levels));
    std::vector<std::size_t> counts(ranges);
    {
        std::vector<std::jthread> threads;
        for (std::uint64_t p = 0; p < ranges; ++p) {
            threads.emplace_back([&, p] {
                const std::uint64_t first = p * blocks / ranges * per_block;
                const std::uint64_t end =
                    p + 1 == ranges ? std::numeric_limits<std::uint64_t>::max() : (p + 1) * blocks / ranges * per_block;
                for (const auto& batch : batches) {
                    for (const CellRow& r : batch) {
                        if (r.cell >= first && r.cell < end) archives[p].insert(r.cell, r.row);
                    }
                }
                counts[p] = archives[p].sort_for_front();
            });
        }
    }
    std::vector<std::size_t> offsets(ranges + 1, 0);
    for (std::uint64_t p = 0; p < ranges; ++p) offsets[p + 1] = offsets[p] + counts[p];
    ArchiveFront got;
    got.points.resize(offsets[ranges]);
    got.nodes.resize(offsets[ranges]);
    {
        std::vector<std::jthread> threads;
        for (std::uint64_t p = 0; p < ranges; ++p) {
            threads.emplace_back([&, p] {
                archives[p].write_front(got.points.data() + offsets[p], got.nodes.data() + offsets[p]);
                archives[p].clear();
            });
        }
    }
    ASSERT_EQ(got.nodes.size(), want.nodes.size());
    ASSERT_GT(got.nodes.size(), 1000u);
    for (std::size_t i = 0; i < want.nodes.size(); ++i) {
        ASSERT_EQ(got.nodes[i].parent, want.nodes[i].parent) << i;
        ASSERT_EQ(got.points[i].time, want.points[i].time) << i;
    }
}

}  // namespace
}  // namespace mrv::search
