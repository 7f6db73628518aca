#pragma once
// The chunk survivors of one leg pruned into that leg's part of the next front. An insertion
// into a cell archive reads and writes only the cells of its block (one sector and tack, all
// night levels), so the cells are shared out in ranges of whole blocks, each range pruned on a
// worker of its own in the rows' order; the front comes out as from one archive.
#include <cstdint>
#include <span>
#include <vector>

#include "search/internal/cell_archive.hpp"
#include "search/search_settings.hpp"

namespace mrv::search {

// What merging keeps from one stage to the next: each range's archive, with its storage, and
// storage for the next isochrone's nodes whose pages were backed while the stage expanded.
struct MergeScratch {
    std::vector<CellArchive> archives;
    std::vector<PathNode> spare_nodes;
};

// The front of a leg archive configured with (sectors, settings, levels) into which every row of
// the batches has been inserted, batch after batch, each in order. The front's nodes take over
// the scratch's spare storage when it is large enough (the spare is then left empty).
ArchiveFront merge_leg_rows(std::span<const std::span<const CellRow>> batches, std::uint64_t sectors,
                            const SearchSettings& settings, std::uint64_t levels, MergeScratch* scratch = nullptr);

}  // namespace mrv::search
