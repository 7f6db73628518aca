#pragma once
// The scale's bounds on eight lanes, compiled for AVX2 whatever the build's target: only for a
// processor that runs it (see `encode_paths`). Built in encode_avx2.cpp, with the lanes it shares
// with the values' encoding.
#include <span>

namespace mrv::wind {

// The least and greatest finite values; infinite when there are none.
struct FiniteBounds {
    float min, max;
};

FiniteBounds finite_bounds_avx2(std::span<const float> values);

}  // namespace mrv::wind
