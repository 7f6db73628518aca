#include "wind/encode.hpp"

#include <cmath>

#include "wind/float_round.hpp"

namespace mrv::wind {
namespace {

constexpr float kLimit = 32767.0f;

// round half away from zero, clamped to +-32767; not-a-number gives 0.
inline std::int32_t clamp_round(float x) {
    if (std::isnan(x)) return 0;
    float r = round_f32(x);
    if (r > kLimit) r = kLimit;
    if (r < -kLimit) r = -kLimit;
    return std::int32_t(r);
}

}  // namespace

void encode_knots(std::span<const float> values, const ComponentScale& scale, std::vector<std::int16_t>& out) {
    out.reserve(out.size() + values.size());
    for (float x : values) {
        const std::int32_t q = clamp_round(x * kUnitsPerMs);
        const float a = scale.snap(x);
        const float b = scale.snap(float(q) * kUnitMs);
        std::int32_t stored;
        if (a == b) {
            stored = q;
        } else if (b > a) {
            stored = q - 1;
        } else {
            stored = q + 1 > 32767 ? 32767 : q + 1;  // b < a, or a not-a-number
        }
        out.push_back(std::int16_t(stored));
    }
}

void encode_pressure(std::span<const float> values, std::vector<std::int16_t>& out) {
    out.reserve(out.size() + values.size());
    for (float p : values) out.push_back(std::int16_t(clamp_round(p - kPressureBase)));
}

}  // namespace mrv::wind
