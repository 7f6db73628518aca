#pragma once
// The chunk survivors of one leg pruned into that leg's part of the next front. An insertion
// into a cell archive reads and writes only the cells of its block (one sector and tack, all
// night levels), so the cells are shared out in ranges of whole blocks, each range pruned on a
// worker of its own in the rows' order; the front comes out as from one archive.
#include <cstdint>
#include <span>
#include <vector>

#include "route/cell_archive.hpp"
#include "route/search_settings.hpp"

namespace mrv::route {

// The front of a leg archive configured with (sectors, settings, levels) into which every row of
// the batches has been inserted, batch after batch, each in order. The front's nodes take over
// `spare`'s storage when it is large enough (it is then left empty): storage whose pages were
// backed while the stage expanded.
ArchiveFront merge_leg_rows(std::span<const std::span<const CellRow>> batches, std::uint64_t sectors,
                            const SearchSettings& settings, std::uint64_t levels,
                            std::vector<PathNode>* spare = nullptr);

}  // namespace mrv::route
