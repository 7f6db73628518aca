#pragma once
// The 16-bit forms of a run: wind in hundredths of a knot, pressure in pascals above 100 000.
#include <cstdint>
#include <span>
#include <vector>

#include "wind/encode_paths.hpp"
#include "wind/lead_scale.hpp"

namespace mrv::wind {

inline constexpr float kUnitMs = 0.00514444f;  // one stored unit (0.01 kt) in m/s
inline constexpr float kUnitsPerMs = 194.38461f;  // m/s to stored units
inline constexpr float kPressureBase = 100000.0f;

// Appends one component's values (m/s), each corrected by one unit where needed so that the
// lead's scale gives the stored value the level of the value read from the file.
void encode_knots(std::span<const float> values, const ComponentScale& scale, std::vector<std::int16_t>& out);

// The same into `out`, which holds exactly as many values.
void encode_knots(std::span<const float> values, const ComponentScale& scale, std::span<std::int16_t> out);

// `encode_knots` on one path, which the processor must run.
void encode_knots_on(EncodePath path, std::span<const float> values, const ComponentScale& scale,
                     std::span<std::int16_t> out);

// Appends pressures (Pa) as round(p - 100 000), clamped; not-a-number becomes 0.
void encode_pressure(std::span<const float> values, std::vector<std::int16_t>& out);

// The same into `out`, which holds exactly as many values.
void encode_pressure(std::span<const float> values, std::span<std::int16_t> out);

// `encode_pressure` on one path, which the processor must run.
void encode_pressure_on(EncodePath path, std::span<const float> values, std::span<std::int16_t> out);

}  // namespace mrv::wind
