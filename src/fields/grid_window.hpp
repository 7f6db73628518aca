#pragma once
// The rows and columns of a run's grid that a grid answer covers: the whole grid, or the cells
// of a north,west,south,east box; on a global grid a window may run on past the last column
// into the first.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "wind/lat_lon_grid.hpp"

namespace mrv::fields {

struct GridWindow {
    std::uint32_t row0 = 0, rows = 0, col0 = 0, cols = 0;
    friend bool operator==(const GridWindow&, const GridWindow&) = default;
};

GridWindow whole_grid(const wind::LatLonGrid& grid);

// One piece of a bbox as a 64-bit float, or the reason it cannot be read.
std::expected<double, std::string> parse_bbox_number(std::string_view piece);

// north, west, south, east; or the message of the refusal.
std::expected<std::array<double, 4>, std::string> parse_bbox(std::string_view text);

std::expected<GridWindow, std::string> bbox_window(const wind::LatLonGrid& grid, double north, double west,
                                                   double south, double east);

// The window's values of a field of the grid, row by row, continuing at column 0 past the last.
std::vector<float> cut_window(const GridWindow& window, const wind::LatLonGrid& grid, std::span<const float> field);

// As cut_window, for a field the caller gives away: the whole grid's window keeps it as it is.
std::vector<float> cut_window(const GridWindow& window, const wind::LatLonGrid& grid, std::vector<float>&& field);

}  // namespace mrv::fields
