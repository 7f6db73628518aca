#include "wind/internal/encode_avx2.hpp"
#include "wind/internal/finite_bounds_avx2.hpp"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/fatal.hpp"
#include "wind/encode.hpp"

// Everything below is compiled for AVX2 whatever the build's target: only `encode_knots_on`,
// `encode_pressure_on` and `ComponentScale::of` call it, where the processor runs it. The headers
// stay above, so that no inline function of theirs is compiled here for a processor that may lack
// it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace mrv::wind::lanes8 {
namespace {

// Eight f32 values at a time: the operations of encode_lanes.hpp in the same order, on lanes
// twice as wide, so that every value is encoded as on the four-lane path to the bit.
constexpr std::size_t kWidth = 8;
constexpr float kLimit = 32767.0f;

using F = float __attribute__((vector_size(32)));
using I = std::int32_t __attribute__((vector_size(32)));  // also the masks: -1 true, 0 false

// std::bit_cast, compiled here: the standard one, compiled for the build's target, would pass
// and return these wide vectors in another way.
template <class To, class From>
To cast(From x) {
    return __builtin_bit_cast(To, x);
}

F splat(float x) { return F{} + x; }
I splat(std::int32_t x) { return I{} + x; }

F load(const float* from) {
    F x;
    std::memcpy(&x, from, sizeof x);
    return x;
}

// Two lists of eight, every lane already in the i16 range (so the pack never saturates), as
// sixteen values in order: the pack works within each half of the register, the permutation
// puts the quarters back in place.
void store(std::int16_t* to, I low, I high) {
    const __m256i packed = _mm256_packs_epi32(cast<__m256i>(low), cast<__m256i>(high));
    const __m256i ordered = _mm256_permute4x64_epi64(packed, 0xd8);
    std::memcpy(to, &ordered, sizeof ordered);
}

I bits(F x) { return cast<I>(x); }
F from_bits(I x) { return cast<F>(x); }
F select(I mask, F yes, F no) { return from_bits((bits(yes) & mask) | (bits(no) & ~mask)); }
I select(I mask, I yes, I no) { return (yes & mask) | (no & ~mask); }

// floor_f32 lane by lane in one instruction: the round toward minus infinity is the exact IEEE
// floor, as std::floor gives it, sign of zero, infinities and not-a-number included.
F floor(F x) { return cast<F>(_mm256_round_ps(cast<__m256>(x), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)); }

// lanes::round_clamped, eight lanes. This and `knots` are inlined whatever g++ would choose, so
// that the loop keeps the scale's constants in registers rather than passing lanes through memory.
[[gnu::always_inline]] inline I round_clamped(F x, float limit) {
    F c = select(x > splat(limit), splat(limit), x);
    c = select(c < splat(-limit), splat(-limit), c);
    c = select(x == x, c, F{});  // NOLINT(misc-redundant-expression): false for not-a-number
    const I whole = __builtin_convertvector(c, I);
    const F fraction = c - __builtin_convertvector(whole, F);  // exact
    return whole - (fraction >= splat(0.5f)) + (fraction <= splat(-0.5f));
}

struct Scale {
    F offset, step, inv;

    explicit Scale(const ComponentScale& s) : offset(splat(s.offset)), step(splat(s.step)), inv(splat(s.inv)) {}

    // ComponentScale::snap.
    F snap(F x) const { return floor((x - offset) * inv + splat(0.5f)) * step + offset; }
};

// The four-lane knots_lanes, eight lanes.
[[gnu::always_inline]] inline I knots(F x, const Scale& scale) {
    const I q = round_clamped(x * splat(kUnitsPerMs), kLimit);
    const F a = scale.snap(x);
    const F b = scale.snap(__builtin_convertvector(q, F) * splat(kUnitMs));
    const I step = select(a == b, splat(0), select(b > a, splat(-1), splat(1)));
    const I stored = q + step;
    return select(stored > splat(32767), splat(32767), stored);
}

// Sixteen values a step; the last few through the same lanes, padded.
template <class Lanes>
void encode_all(std::span<const float> values, std::span<std::int16_t> out, Lanes lanes_of) {
    const std::size_t n = values.size();
    std::size_t i = 0;
    for (; i + 2 * kWidth <= n; i += 2 * kWidth) {
        store(out.data() + i, lanes_of(load(values.data() + i)), lanes_of(load(values.data() + i + kWidth)));
    }
    if (i == n) return;
    float tail[2 * kWidth] = {};
    std::int16_t encoded[2 * kWidth];
    std::memcpy(tail, values.data() + i, (n - i) * sizeof(float));
    store(encoded, lanes_of(load(tail)), lanes_of(load(tail + kWidth)));
    std::memcpy(out.data() + i, encoded, (n - i) * sizeof(std::int16_t));
}

// lead_scale.cpp's four-lane walk for the least and greatest finite values, eight lanes.
FiniteBounds finite_bounds(std::span<const float> values) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    F low = splat(inf), high = splat(-inf);
    const F largest = splat(std::numeric_limits<float>::max());
    std::size_t i = 0;
    for (; i + kWidth <= values.size(); i += kWidth) {
        const F x = load(values.data() + i);
        const I finite = from_bits(bits(x) & splat(std::int32_t(0x7fffffff))) <= largest;  // not for NaN
        low = select(finite & (x < low), x, low);
        high = select(finite & (x > high), x, high);
    }
    FiniteBounds b{inf, -inf};
    for (std::size_t k = 0; k < kWidth; ++k) {
        if (low[k] < b.min) b.min = low[k];
        if (high[k] > b.max) b.max = high[k];
    }
    widen_by_finite(b, values.subspan(i));
    return b;
}

}  // namespace
}  // namespace mrv::wind::lanes8

namespace mrv::wind {

FiniteBounds finite_bounds_avx2(std::span<const float> values) { return lanes8::finite_bounds(values); }

void encode_knots_avx2(std::span<const float> values, const ComponentScale& scale, std::span<std::int16_t> out) {
    expect(out.size() == values.size(), "encoded wind needs one place per value");
    const lanes8::Scale lane_scale(scale);
    lanes8::encode_all(values, out, [&](lanes8::F x) { return lanes8::knots(x, lane_scale); });
}

void encode_pressure_avx2(std::span<const float> values, std::span<std::int16_t> out) {
    expect(out.size() == values.size(), "encoded pressure needs one place per value");
    const lanes8::F base = lanes8::splat(kPressureBase);
    lanes8::encode_all(values, out, [&](lanes8::F p) { return lanes8::round_clamped(p - base, lanes8::kLimit); });
}

}  // namespace mrv::wind

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
