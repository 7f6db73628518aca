#pragma once
// The sea-level pressure drawn on the map is smoothed over about 100 km: three box passes
// along the rows, then three along the columns, each box wide enough that the three passes
// together spread a value with a standard deviation of 100 km.
#include <cstdint>
#include <span>
#include <vector>

#include "wind/lat_lon_grid.hpp"

namespace mrv::fields {

// Whether the grid's columns go once round the globe.
bool grid_is_global(const wind::LatLonGrid& grid);

// The half-width in columns of the box along row r.
std::uint32_t row_half_width(const wind::LatLonGrid& grid, std::uint32_t row);

// The half-width in rows of the box along the columns, one for the whole field.
std::uint32_t column_half_width(const wind::LatLonGrid& grid);

// The values (ni x nj, row-major) smoothed; columns wrap on a global grid and repeat their
// edge values otherwise; rows always repeat theirs.
std::vector<float> smooth_pressure(const wind::LatLonGrid& grid, std::vector<float> values);

}  // namespace mrv::fields
