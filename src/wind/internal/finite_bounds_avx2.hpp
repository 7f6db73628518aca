#pragma once
// The scale's bounds on eight lanes, compiled for AVX2 whatever the build's target: only for a
// processor that runs it (see `encode_paths`). Built in encode_avx2.cpp, with the lanes it shares
// with the values' encoding.
#include <cmath>
#include <span>

namespace mrv::wind {

// The least and greatest finite values; infinite when there are none.
struct FiniteBounds {
    float min, max;
};

// `b` widened by the finite values of `rest`: the values past the last whole lanes.
inline void widen_by_finite(FiniteBounds& b, std::span<const float> rest) {
    for (const float x : rest) {
        if (!std::isfinite(x)) continue;
        if (x < b.min) b.min = x;
        if (x > b.max) b.max = x;
    }
}

FiniteBounds finite_bounds_avx2(std::span<const float> values);

}  // namespace mrv::wind
