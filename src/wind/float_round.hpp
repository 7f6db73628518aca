#pragma once
// floor and round-half-away-from-zero on f32 without a call into the maths library (which the
// baseline x86-64 instruction set needs for them): the same results, sign of zero included.
#include <cmath>
#include <cstdint>

namespace mrv::wind {

inline constexpr float kIntRange = 2147483520.0f;  // the largest f32 below 2^31

inline float floor_f32(float x) {
    if (!(std::abs(x) < kIntRange)) return std::floor(x);  // large, infinite or not a number
    float t = float(std::int32_t(x));  // towards zero, exact in this range
    if (t > x) t -= 1.0f;
    return t == 0.0f ? std::copysign(0.0f, x) : t;
}

inline float round_f32(float x) {
    if (!(std::abs(x) < kIntRange)) return std::round(x);
    const std::int32_t whole = std::int32_t(x);
    const float fraction = x - float(whole);  // exact
    float t = float(whole);
    if (fraction >= 0.5f) t += 1.0f;
    if (fraction <= -0.5f) t -= 1.0f;
    return t == 0.0f ? std::copysign(0.0f, x) : t;
}

}  // namespace mrv::wind
