#include "wind/lead_scale.hpp"

#include <cmath>
#include <limits>

namespace mrv::wind {
namespace {

constexpr double kMaxLevels = 127;
// The widest finite f32 span (about 3.4e38 m/s, 3.4e40 hundredths) fits 127 steps of 2^128:
// an infinite span, from finite values whose difference overflows f32, stops there too.
constexpr int kMaxExponent = 128;

}  // namespace

ComponentScale ComponentScale::of(std::span<const float> values) {
    float min = std::numeric_limits<float>::infinity();
    float max = -std::numeric_limits<float>::infinity();
    bool any = false;
    for (float x : values) {
        if (!std::isfinite(x)) continue;
        any = true;
        if (x < min) min = x;
        if (x > max) max = x;
    }
    if (!any) return ComponentScale{0, 0.01f, 100};
    const float span_f32 = max - min;
    const double span = double(span_f32) * 100.0;
    int n = 0;
    while (n < kMaxExponent && span / std::ldexp(1.0, n) > kMaxLevels) ++n;
    const float step = float(std::ldexp(1.0, n) / 100.0);
    return ComponentScale{min, step, 1.0f / step};
}

}  // namespace mrv::wind
