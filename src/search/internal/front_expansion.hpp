#pragma once
// One chunk of the current isochrone's states turned into candidate states of the next: each
// state tries its angles and orders for one step, steps that leave the box, cross land, a
// zone or a forbidden gate line, or fall outside the fan are dropped, the step that reaches the
// leg's mark is found, and the survivors are scored and offered to the worker's cell archive.
// A group's slice of the front is expanded on the data-parallel pool, 16 states a chunk, each
// chunk with its worker's own scratch archive; the results come back in chunk order, so they
// do not depend on the number of threads or on which worker ran which chunk.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "boat/speed_table.hpp"
#include "search/boat_setup.hpp"
#include "search/internal/cell_archive.hpp"
#include "search/internal/expansion_context.hpp"
#include "search/leg.hpp"
#include "search/maneuver_costs.hpp"
#include "search/search_node.hpp"
#include "search/search_settings.hpp"
#include "search/search_start.hpp"
#include "wind/wind_source.hpp"

namespace mrv::search {

// The earliest arrival at the last mark found in a chunk.
struct ChunkArrival {
    OrderKind kind = OrderKind::twa;  // twa or heading
    double value = 0;
    FrontPoint from;  // the state the step started from
    std::optional<StepContext> context;  // a one-piece step's context; none for a step of pieces
    double time = 0;  // of the arrival
    std::uint32_t parent = 0;  // the start state's index in the front
    double twd = 0;  // the wind at the start state
    double tws = 0;
    double dt = 0;
    double piece_length = 0;
    std::uint8_t sail_mode = kSailModeKeep;
};

struct ChunkResult {
    std::optional<ChunkArrival> arrival;
    std::vector<CellRow> rows;  // for this leg's archive
    std::vector<CellRow> next_rows;  // states that reached this leg's mark, for the next leg's archive
    std::uint64_t winds_read = 0;
    std::uint64_t steps_sailed = 0;
    double seconds = 0;  // the chunk's own time
};

// Expands the states of a chunk; state i is node number base + i of the context. The archive is
// the worker's, configured for the stage; it is left empty.
ChunkResult expand_front(const ExpansionContext& context, std::size_t base, std::span<const FrontPoint> states,
                         CellArchive& archive);

inline constexpr std::size_t kChunkLength = 16;

// The chunk results in chunk order: ceil(size / chunk length) chunks, none for an empty slice.
// `first` is the index of the slice's first state in the front.
std::vector<ChunkResult> expand_front_chunks(std::span<const FrontPoint> slice, std::size_t chunk_length,
                                             const ExpansionContext& context, std::size_t first);

// One chunk on the calling worker, with its scratch archive set up for the stage: levels =
// night orders + 1 when the step lies inside a window that limits orders and ends inside it.
ChunkResult expand_chunk(const ExpansionContext& context, std::size_t base, std::span<const FrontPoint> chunk);

}  // namespace mrv::search
