#pragma once
// A group's slice of the front expanded on the data-parallel pool, 16 states a chunk, each
// chunk with its worker's own scratch archive; the results come back in chunk order, so they
// do not depend on the number of threads or on which worker ran which chunk.
#include <cstddef>
#include <span>
#include <vector>

#include "route/front_expansion.hpp"

namespace mrv::route {

inline constexpr std::size_t kChunkLength = 16;

// The chunk results in chunk order: ceil(size / chunk length) chunks, none for an empty slice.
// `first` is the index of the slice's first state in the front.
std::vector<ChunkResult> expand_front_chunks(std::span<const FrontPoint> slice, std::size_t chunk_length,
                                             const ExpansionContext& context, std::size_t first);

// One chunk on the calling worker, with its scratch archive set up for the stage: levels =
// night orders + 1 when the step lies inside a window that limits orders and ends inside it.
ChunkResult expand_chunk(const ExpansionContext& context, std::size_t base, std::span<const FrontPoint> chunk);

}  // namespace mrv::route
