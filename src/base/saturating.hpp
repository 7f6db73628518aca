#pragma once
// Counts and sizes worked out in doubles, brought into std::uint64_t without undefined
// behaviour: what does not fit is clamped instead.
#include <cstdint>
#include <limits>

namespace mrv {

// NaN and values not above 0 give 0; 2^64 and above give the largest std::uint64_t; the rest
// are truncated.
inline std::uint64_t saturating_u64(double v) {
    if (!(v > 0)) return 0;
    if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

}  // namespace mrv
