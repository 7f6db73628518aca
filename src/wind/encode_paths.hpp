#pragma once
// The encoding's paths by instruction set: each gives the same 16-bit values to the bit, and
// `encode_knots` and `encode_pressure` take the widest one the processor runs.
#include <cstdint>
#include <span>
#include <vector>

#include "wind/lead_scale.hpp"

namespace mrv::wind {

enum class EncodePath {
    sse2,  // four lanes, the baseline of x86-64 (and plain vectors elsewhere)
    avx2,  // eight lanes
};

// The paths this processor runs, the widest last.
std::vector<EncodePath> encode_paths();

// `encode_knots` and `encode_pressure` on one path, which the processor must run.
void encode_knots_on(EncodePath path, std::span<const float> values, const ComponentScale& scale,
                     std::span<std::int16_t> out);
void encode_pressure_on(EncodePath path, std::span<const float> values, std::span<std::int16_t> out);

}  // namespace mrv::wind
