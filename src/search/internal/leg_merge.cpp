#include "search/internal/leg_merge.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "base/allocator.hpp"

namespace mrv::search {
namespace {

// Enough ranges to keep every worker busy; the result does not depend on the number.
constexpr std::uint64_t kRanges = 32;

// The kept nodes grow the heap every stage, and a fresh page's first touch is costly: the
// buffers' pages are backed side by side on the workers before the rows are copied in.
void populate_in_parallel(void* data, std::size_t bytes) {
    constexpr std::size_t kBlock = 64 * 1024;
    auto* at = static_cast<std::byte*>(data);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, (bytes + kBlock - 1) / kBlock, 1),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          const std::size_t from = r.begin() * kBlock;
                          populate_pages(at + from, std::min(bytes, r.end() * kBlock) - from);
                      });
}

}  // namespace

ArchiveFront merge_leg_rows(std::span<const std::span<const CellRow>> batches, std::uint64_t sectors,
                            const SearchSettings& settings, std::uint64_t levels, MergeScratch* scratch) {
    MergeScratch local;
    MergeScratch& keep = scratch != nullptr ? *scratch : local;
    std::vector<CellArchive>& archives = keep.archives;
    if (archives.empty()) archives.push_back(CellArchive::empty(sectors, settings, levels));
    archives.front().configure(sectors, settings, levels);
    const std::uint64_t per_block = archives.front().levels();
    const std::uint64_t blocks = archives.front().cells() / per_block;
    const std::uint64_t ranges = std::max<std::uint64_t>(1, std::min(kRanges, blocks));
    while (archives.size() < ranges) archives.push_back(CellArchive::empty(sectors, settings, levels));

    // Ranges are runs of whole blocks; a cell beyond the shape falls in the last, whose insert
    // refuses it.
    std::vector<std::uint32_t> range_of_block(blocks);
    for (std::uint64_t p = 0; p < ranges; ++p) {
        for (std::uint64_t b = p * blocks / ranges; b < (p + 1) * blocks / ranges; ++b) {
            range_of_block[b] = static_cast<std::uint32_t>(p);
        }
    }
    // Each batch's rows sorted by range, in their order within each range (a counting sort), so
    // that a range reads only its own rows.
    struct ByRange {
        std::vector<std::uint32_t> rows;  // indices into the batch
        std::vector<std::uint32_t> start;  // per range, into rows; ranges + 1 of them
    };
    std::vector<ByRange> by_range(batches.size());
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, batches.size(), 8), [&](const tbb::blocked_range<std::size_t>& r) {
            std::vector<std::uint32_t> range_of;
            std::vector<std::uint32_t> at;
            for (std::size_t b = r.begin(); b != r.end(); ++b) {
                const std::span<const CellRow> batch = batches[b];
                ByRange& out = by_range[b];
                out.start.assign(ranges + 1, 0);
                range_of.resize(batch.size());
                for (std::size_t i = 0; i < batch.size(); ++i) {
                    const std::uint64_t block = batch[i].cell / per_block;
                    range_of[i] = block < blocks ? range_of_block[block] : static_cast<std::uint32_t>(ranges - 1);
                    ++out.start[range_of[i] + 1];
                }
                for (std::uint64_t p = 0; p < ranges; ++p) out.start[p + 1] += out.start[p];
                out.rows.resize(batch.size());
                at.assign(out.start.begin(), out.start.end() - 1);
                for (std::size_t i = 0; i < batch.size(); ++i) {
                    out.rows[at[range_of[i]]++] = static_cast<std::uint32_t>(i);
                }
            }
        });

    // Each range pruned in its own archive, kept from stage to stage.
    std::vector<std::size_t> counts(ranges);
    tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, ranges, 1), [&](const tbb::blocked_range<std::uint64_t>& r) {
        for (std::uint64_t p = r.begin(); p != r.end(); ++p) {
            CellArchive& archive = archives[p];
            archive.configure(sectors, settings, levels);
            for (std::size_t b = 0; b < batches.size(); ++b) {
                const ByRange& in = by_range[b];
                for (std::uint32_t k = in.start[p]; k < in.start[p + 1]; ++k) {
                    const CellRow& row = batches[b][in.rows[k]];
                    archive.insert(row.cell, row.row);
                }
            }
            counts[p] = archive.sort_for_front();
        }
    });

    // The front's storage, its pages backed before it is written: the spare's when it is
    // large enough.
    std::vector<std::size_t> offsets(ranges + 1, 0);
    for (std::uint64_t p = 0; p < ranges; ++p) offsets[p + 1] = offsets[p] + counts[p];
    const std::size_t total = offsets[ranges];
    ArchiveFront front;
    front.points.reserve(total);
    populate_in_parallel(front.points.data(), total * sizeof(FrontPoint));
    if (keep.spare_nodes.capacity() >= total) {
        front.nodes = std::move(keep.spare_nodes);
        keep.spare_nodes.clear();  // a moved-from list is valid but unspecified
    } else {
        front.nodes.reserve(total);
        populate_in_parallel(front.nodes.data(), total * sizeof(PathNode));
    }
    front.points.resize(total);
    front.nodes.resize(total);

    // Each range's rows written in place, in range order, and its archive emptied.
    tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, ranges, 1), [&](const tbb::blocked_range<std::uint64_t>& r) {
        for (std::uint64_t p = r.begin(); p != r.end(); ++p) {
            archives[p].write_front(front.points.data() + offsets[p], front.nodes.data() + offsets[p]);
            archives[p].clear();
        }
    });
    return front;
}

}  // namespace mrv::search
