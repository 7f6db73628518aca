#pragma once
// Highs and lows of the smoothed pressure, each rated by its persistence: how far the pressure
// must rise from a low (fall from a high) before its region joins that of a stronger centre.
// The regions grow cell by cell in order of height and join through a union-find.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "fields/field_cache.hpp"
#include "fields/pressure_centre.hpp"
#include "wind/lat_lon_grid.hpp"
#include "wind/run.hpp"

namespace mrv::fields {

// The centres of one kind: `sign` +1 finds lows ('L'), -1 highs ('H'). `smoothed`: hPa per
// cell; `msl`: the run's own pascals per cell, read for the extreme within 100 km.
std::vector<PressureCentre> centres_pass(const wind::LatLonGrid& grid, std::span<const float> smoothed,
                                         std::span<const float> msl, int sign);

// Lows then highs, stably sorted by persistence, largest first.
std::vector<PressureCentre> find_centres(const wind::LatLonGrid& grid, std::span<const float> smoothed,
                                         std::span<const float> msl);

// The run's centres at the lead index, from the cache or found and cached; none when the run has
// no pressure there. Runs on the blocking pool.
Result<std::optional<SharedCentres>> pressure_centres(const FieldContext& context, const wind::Run& run,
                                                      std::size_t lead_index);

}  // namespace mrv::fields
