#pragma once
// The router's land mask: a global grid of 0.1° cells whose coast cells carry the coastline as
// short edges in 1/80° sub-cells, plus closures across waterways the game's boats do not use.
// Read once from a "MRVLAND1" file and shared read-only.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "land/closures.hpp"

namespace mrv::land {

struct CoastCell {
    std::uint64_t full = 0;  // sub-cells entirely land
    std::uint64_t edged = 0;  // sub-cells that coastline or closure edges pass through
    std::uint64_t centre = 0;  // sub-cells whose centre is on land
    std::uint32_t first = 0;  // number of the cell's first edged sub-cell among all edged ones
};

struct LandEdge {
    float lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
};

class LandIndex {
public:
    // Reads and checks a land index file; every error names the path.
    static Result<LandIndex> read(const std::string& path);

    // Whether the position is on land. A position that is not a number counts as land.
    [[nodiscard]] bool land_at(double lat, double lon) const;
    // Whether the straight segment in the plane of longitude and latitude touches land, taking
    // the shorter way round in longitude. A segment with an end that is not a position on the
    // globe (not finite, or beyond a pole) counts as crossing.
    [[nodiscard]] bool crosses(double lat0, double lon0, double lat1, double lon1) const;
    // False only when the box is certainly all water.
    [[nodiscard]] bool box_has_land(double lat_min, double lat_max, double lon_min, double lon_max) const;

    // The description of the data the index was built from.
    [[nodiscard]] const std::string& source() const { return source_; }
    [[nodiscard]] std::span<const Closure> closures() const { return closures_; }
    // The cell bytes (0 water, 1 land, 2 coast) in cell-index order, for tools and measurements.
    [[nodiscard]] std::span<const std::uint8_t> grid() const { return grid_; }

private:
    LandIndex() = default;

    // The edge references of edged sub-cell `bit` of a coast cell.
    [[nodiscard]] std::span<const std::uint32_t> edges_of(const CoastCell& cell, int bit) const;
    [[nodiscard]] bool coast_point_on_land(const CoastCell& cell, double lat, double lon) const;
    [[nodiscard]] bool coast_cell_crossed(const CoastCell& cell, int col, int row, double shift, const double seg[4],
                                          double t_in, double t_out) const;

    std::vector<std::uint8_t> grid_;
    std::vector<std::uint32_t> coast_ordinal_;  // per cell: its place among coast cells, or ~0
    std::vector<CoastCell> coast_;
    std::vector<std::uint32_t> ranges_;  // edged sub-cell k owns refs_[ranges_[k] .. ranges_[k + 1])
    std::vector<std::uint32_t> refs_;
    std::vector<LandEdge> edges_;
    std::vector<Closure> closures_;
    std::string source_;
    std::uint64_t coastline_edges_ = 0;  // K: edges below it are coastline, the rest closure outlines
};

}  // namespace mrv::land
