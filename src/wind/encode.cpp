#include "wind/encode.hpp"

#include <cmath>

#include "base/fatal.hpp"
#include "wind/encode_lanes.hpp"
#include "wind/float_round.hpp"
#include "wind/internal/encode_avx2.hpp"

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

// One value: the rounded units, then one unit of correction where the scale puts the value read
// back on another level than the value itself.
inline std::int16_t knots_one(float x, const ComponentScale& scale) {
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
    return std::int16_t(stored);
}

// The scale's constants, taken once per field.
struct LaneScale {
    lanes::F offset, step, inv;

    explicit LaneScale(const ComponentScale& s)
        : offset(lanes::splat(s.offset)), step(lanes::splat(s.step)), inv(lanes::splat(s.inv)) {}

    // The scale's level of x before the floor: (x - offset) x inv + 0.5.
    lanes::F level(lanes::F x) const { return (x - offset) * inv + lanes::splat(0.5f); }
    lanes::F snapped(lanes::F floor) const { return floor * step + offset; }
};

// knots_one lane by lane.
inline lanes::I knots_lanes(lanes::F x, const LaneScale& scale) {
    using namespace lanes;
    const I q = round_clamped(x * splat(kUnitsPerMs), kLimit);
    const F level_a = scale.level(x);
    const F level_b = scale.level(__builtin_convertvector(q, F) * splat(kUnitMs));
    F a, b;
    // Values near their lead's scale, as every value of a field is near its own, have levels
    // from 0 to a few hundred: there the floor is the whole part.
    if (all(nonnegative(level_a) & nonnegative(level_b))) {
        a = scale.snapped(truncate(level_a));
        b = scale.snapped(truncate(level_b));
    } else {
        a = scale.snapped(lanes::floor(level_a));
        b = scale.snapped(lanes::floor(level_b));
    }
    // Equal: no correction; b above a: one down; otherwise (b below a, or not-a-number) one up.
    const I step = select(a == b, splat(0), select(b > a, splat(-1), splat(1)));
    const I stored = q + step;
    return select(stored > splat(32767), splat(32767), stored);
}

// Eight values a step, then one at a time.
template <class Lanes, class One>
void encode_all(std::span<const float> values, std::span<std::int16_t> out, Lanes lanes_of, One one) {
    const std::size_t n = values.size();
    std::size_t i = 0;
    for (; i + 2 * lanes::kWidth <= n; i += 2 * lanes::kWidth) {
        const lanes::I low = lanes_of(lanes::load(values.data() + i));
        const lanes::I high = lanes_of(lanes::load(values.data() + i + lanes::kWidth));
        lanes::store(out.data() + i, low, high);
    }
    for (; i < n; ++i) out[i] = one(values[i]);
}

void encode_knots_sse2(std::span<const float> values, const ComponentScale& scale, std::span<std::int16_t> out) {
    expect(out.size() == values.size(), "encoded wind needs one place per value");
    const LaneScale lane_scale(scale);
    encode_all(
        values, out, [&](lanes::F x) { return knots_lanes(x, lane_scale); },
        [&](float x) { return knots_one(x, scale); });
}

void encode_pressure_sse2(std::span<const float> values, std::span<std::int16_t> out) {
    expect(out.size() == values.size(), "encoded pressure needs one place per value");
    const lanes::F base = lanes::splat(kPressureBase);
    encode_all(
        values, out, [&](lanes::F p) { return lanes::round_clamped(p - base, kLimit); },
        [](float p) { return std::int16_t(clamp_round(p - kPressureBase)); });
}

}  // namespace

void encode_knots_on(EncodePath path, std::span<const float> values, const ComponentScale& scale,
                     std::span<std::int16_t> out) {
    switch (path) {
        case EncodePath::sse2: return encode_knots_sse2(values, scale, out);
#if defined(__x86_64__)
        case EncodePath::avx2: return encode_knots_avx2(values, scale, out);
#endif
        default: fatal("no such encoding path on this processor");
    }
}

void encode_pressure_on(EncodePath path, std::span<const float> values, std::span<std::int16_t> out) {
    switch (path) {
        case EncodePath::sse2: return encode_pressure_sse2(values, out);
#if defined(__x86_64__)
        case EncodePath::avx2: return encode_pressure_avx2(values, out);
#endif
        default: fatal("no such encoding path on this processor");
    }
}

void encode_knots(std::span<const float> values, const ComponentScale& scale, std::span<std::int16_t> out) {
    encode_knots_on(widest_encode_path(), values, scale, out);
}

void encode_knots(std::span<const float> values, const ComponentScale& scale, std::vector<std::int16_t>& out) {
    const std::size_t at = out.size();
    out.resize(at + values.size());
    encode_knots(values, scale, std::span(out).subspan(at));
}

void encode_pressure(std::span<const float> values, std::span<std::int16_t> out) {
    encode_pressure_on(widest_encode_path(), values, out);
}

void encode_pressure(std::span<const float> values, std::vector<std::int16_t>& out) {
    const std::size_t at = out.size();
    out.resize(at + values.size());
    encode_pressure(values, std::span(out).subspan(at));
}

}  // namespace mrv::wind
