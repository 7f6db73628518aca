// The leg merge's ranges run on plain threads, each with its own archive, writing its own slice
// of one front: what the merge does on the pool's workers, with the threads' start and end the
// only synchronisation, where the thread sanitizer sees every access. Run under it, any range
// that touched another's cells, or state that the archives share, is reported; the front must
// also be the merge's own.
#include <limits>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "search/internal/stage_loop_merge.hpp"

namespace mrv::route {
namespace {

TEST(MergeOnPlainThreads, RangesShareNothingAndGiveTheMergesFront) {
    SearchSettings settings;
    settings.labels = 2;
    settings.tolerance = 0.5;
    const std::uint64_t sectors = 1440, levels = 2;
    CellArchive shape = CellArchive::empty(sectors, settings, levels);
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::uint32_t> cell(0, std::uint32_t(shape.cells() - 1));
    std::uniform_real_distribution<double> value(0, 100);
    std::vector<std::vector<CellRow>> batches(24);
    std::uint32_t tag = 0;
    for (auto& batch : batches) {
        for (int i = 0; i < 400; ++i) {
            CellRow r;
            r.cell = cell(rng);
            r.row.progress = value(rng);
            r.row.front.stamina = value(rng);
            r.row.front.time = ++tag;
            r.row.path.parent = tag;
            batch.push_back(r);
        }
    }
    std::vector<std::span<const CellRow>> spans(batches.begin(), batches.end());
    const ArchiveFront want = merge_leg_rows(spans, sectors, settings, levels);

    // The merge's partition: whole blocks of cells (one sector and tack, every level) per range.
    const std::uint64_t ranges = 8;
    const std::uint64_t per_block = shape.levels();
    const std::uint64_t blocks = shape.cells() / per_block;
    std::vector<CellArchive> archives;
    for (std::uint64_t p = 0; p < ranges; ++p) archives.push_back(CellArchive::empty(sectors, settings, levels));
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
}  // namespace mrv::route
