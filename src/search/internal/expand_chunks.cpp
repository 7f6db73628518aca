/*
 * Cuts a slice of the front into chunks, runs each on the pool with the archive its thread lends,
 * and puts each result at its chunk's index.
 */
#include "route/expand_chunks.hpp"

#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "route/cell_archive_slot.hpp"

namespace mrv::route {

ChunkResult expand_chunk(const ExpansionContext& context, std::size_t base, std::span<const FrontPoint> chunk) {
    const bool levelled = context.in_night && context.limits_orders && context.step_ends_inside;
    // One level for each count of changes from 0 to the limit, so a limit of 3 gives 4 levels;
    // otherwise all states share one.
    const std::uint64_t levels = levelled ? std::uint64_t(context.order_limit) + 1 : 1;
    ScratchArchiveLease lease(context.stage_sectors, *context.settings, levels);
    return expand_front(context, base, chunk, lease.archive());
}

std::vector<ChunkResult> expand_front_chunks(std::span<const FrontPoint> slice, std::size_t chunk_length,
                                             const ExpansionContext& context, std::size_t first) {
    // A length of 0 would divide by zero below.
    const std::size_t length = std::max<std::size_t>(chunk_length, 1);
    // Rounds up: 35 states at length 16 make 3 chunks, the last of 3 states.
    const std::size_t chunks = (slice.size() + length - 1) / length;
    // One slot per chunk, each written by the chunk's own task: chunk order whatever the order
    // in which the pool finishes them.
    std::vector<ChunkResult> results(chunks);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks, 1), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t c = r.begin(); c != r.end(); ++c) {
            const std::size_t at = c * length;
            const std::size_t n = std::min(length, slice.size() - at);
            results[c] = expand_chunk(context, first + at, slice.subspan(at, n));
        }
    });
    return results;
}

}  // namespace mrv::route
