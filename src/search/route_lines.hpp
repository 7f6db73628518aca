#pragma once
// The drawable lines of an isochrone: neighbouring states joined, and cut where a segment would
// cross land or a restricted zone.
#include <span>
#include <vector>

#include "search/live_progress.hpp"
#include "search/search_node.hpp"

namespace mrv::land {
class LandIndex;
}

namespace mrv::gates {
class ZoneSet;
}

namespace mrv::search {

// Runs of nodes in one cell column (leg and sector) give one point each, the farthest from
// the fan origin; runs of one leg whose sectors are at most 2 apart join into a line. Lines
// of a single point are dropped.
std::vector<geometry::LonLatLine> isochrone_lines(std::span<const PathNode> nodes);

// isochrone_lines, each cut by split_line_at_land when there is land or at least one zone.
std::vector<geometry::LonLatLine> split_lines_at_land(std::span<const PathNode> nodes, const land::LandIndex* land,
                                                      const gates::ZoneSet* zones);

// Appends the pieces of `line` left when every segment that crosses land or a zone is taken
// out; pieces of a single point are dropped.
void split_line_at_land(std::span<const geometry::LonLat> line, const land::LandIndex* land,
                        const gates::ZoneSet* zones, std::vector<geometry::LonLatLine>& out);

}  // namespace mrv::search
