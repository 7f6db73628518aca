#pragma once
// A lead's encoding on eight lanes, compiled for AVX2 whatever the build's target: only for a
// processor that runs it (see `encode_paths`). The scale's bounds are in finite_bounds_avx2.hpp.
#include <cstdint>
#include <span>

#include "wind/lead_scale.hpp"

namespace mrv::wind {

void encode_knots_avx2(std::span<const float> values, const ComponentScale& scale, std::span<std::int16_t> out);
void encode_pressure_avx2(std::span<const float> values, std::span<std::int16_t> out);

}  // namespace mrv::wind
