#include "wind/lead_scale.hpp"

#include <cmath>
#include <limits>

#include "base/fatal.hpp"
#include "wind/encode_lanes.hpp"
#include "wind/internal/finite_bounds_avx2.hpp"

namespace mrv::wind {
namespace {

constexpr double kMaxLevels = 127;
// The widest finite f32 span (about 3.4e38 m/s, 3.4e40 hundredths) fits 127 steps of 2^128:
// an infinite span, from finite values whose difference overflows f32, stops there too.
constexpr int kMaxExponent = 128;
constexpr float kInf = std::numeric_limits<float>::infinity();

// The least and greatest finite values, four lanes at a time.
FiniteBounds finite_bounds(std::span<const float> values) {
    using namespace lanes;
    F low = splat(kInf), high = splat(-kInf);
    const F largest = splat(std::numeric_limits<float>::max());
    std::size_t i = 0;
    for (; i + kWidth <= values.size(); i += kWidth) {
        const F x = load(values.data() + i);
        const I finite = abs(x) <= largest;  // false for infinities and not-a-number
        low = select(finite & (x < low), x, low);
        high = select(finite & (x > high), x, high);
    }
    FiniteBounds b{kInf, -kInf};  // stay infinite when nothing is finite
    for (std::size_t k = 0; k < kWidth; ++k) {
        if (low[k] < b.min) b.min = low[k];
        if (high[k] > b.max) b.max = high[k];
    }
    widen_by_finite(b, values.subspan(i));
    return b;
}

// Values that compare equal differ only as +0 and -0: the bound is the first of them in order,
// as a walk that replaces it only by a strictly smaller (or greater) value finds it.
float first_equal(std::span<const float> values, float bound) {
    if (bound != 0.0f) return bound;
    for (float x : values) {
        if (x == 0.0f) return x;
    }
    return bound;
}

}  // namespace

ComponentScale ComponentScale::of(std::span<const float> values) { return of(values, widest_encode_path()); }

ComponentScale ComponentScale::of(std::span<const float> values, EncodePath path) {
    FiniteBounds b{};
    switch (path) {
        case EncodePath::sse2: b = finite_bounds(values); break;
#if defined(__x86_64__)
        case EncodePath::avx2: b = finite_bounds_avx2(values); break;
#endif
        default: fatal("no such encoding path on this processor");
    }
    if (b.min == kInf) return ComponentScale{0, 0.01f, 100};  // nothing finite
    const float min = first_equal(values, b.min);
    const float max = first_equal(values, b.max);
    const float span_f32 = max - min;
    const double span = double(span_f32) * 100.0;
    int n = 0;
    while (n < kMaxExponent && span / std::ldexp(1.0, n) > kMaxLevels) ++n;
    const float step = float(std::ldexp(1.0, n) / 100.0);
    return ComponentScale{min, step, 1.0f / step};
}

}  // namespace mrv::wind
