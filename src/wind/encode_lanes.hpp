#pragma once
// Four f32 values at a time for the loops that encode whole fields: the same floor, round and
// comparisons as the one-value code, lane by lane, so the results are identical to the bit.
// GCC's vector types, as wide as baseline x86-64's SSE2 registers: the compiler maps them onto
// the target's vector instructions, with no library call and no fused operation.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "wind/float_round.hpp"

namespace mrv::wind::lanes {

inline constexpr std::size_t kWidth = 4;

using F = float __attribute__((vector_size(16)));
using I = std::int32_t __attribute__((vector_size(16)));  // also the masks: -1 true, 0 false
using S = std::int16_t __attribute__((vector_size(16)));

inline F splat(float x) { return F{} + x; }
inline I splat(std::int32_t x) { return I{} + x; }

inline F load(const float* from) {
    F x;
    std::memcpy(&x, from, sizeof x);
    return x;
}

// Two lists of four, every lane already in the i16 range, as eight values in order.
inline void store(std::int16_t* to, I low, I high) {
#if defined(__SSE2__)
    // Saturation never acts.
    const S narrow = std::bit_cast<S>(_mm_packs_epi32(std::bit_cast<__m128i>(low), std::bit_cast<__m128i>(high)));
    std::memcpy(to, &narrow, sizeof narrow);
#else
    using Half = std::int16_t __attribute__((vector_size(8)));
    const Half first = __builtin_convertvector(low, Half), second = __builtin_convertvector(high, Half);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + 4, &second, sizeof second);
#endif
}

// Whether every lane of a mask is true.
inline bool all(I mask) {
#if defined(__SSE2__)
    return _mm_movemask_ps(std::bit_cast<__m128>(mask)) == 0xf;
#else
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}

// A cast between vector types of one size keeps the bits.
inline I bits(F x) { return std::bit_cast<I>(x); }
inline F from_bits(I x) { return std::bit_cast<F>(x); }

inline F select(I mask, F yes, F no) { return from_bits((bits(yes) & mask) | (bits(no) & ~mask)); }
inline I select(I mask, I yes, I no) { return (yes & mask) | (no & ~mask); }

inline F abs(F x) { return from_bits(bits(x) & splat(std::int32_t(0x7fffffff))); }

// Whole-number part of values that lie in +0 <= x < 2^31 (see `nonnegative`), where it is
// their floor.
inline F truncate(F x) { return __builtin_convertvector(__builtin_convertvector(x, I), F); }

// The lanes where `truncate` is the floor, to the bit: sign clear (so no negative zero) and
// below the integer range (so neither infinity nor not-a-number).
inline I nonnegative(F x) { return (bits(x) >= splat(0)) & (x < splat(kIntRange)); }

// floor_f32 lane by lane. Beyond the integer range (and for infinities and not-a-number) the
// value is its own floor, as std::floor gives it.
inline F floor(F x) {
    const I small = abs(x) < splat(kIntRange);  // false for not-a-number
    const F safe = select(small, x, F{});
    F t = truncate(safe);  // towards zero, exact here
    t = select(t > safe, t - splat(1.0f), t);
    // A zero result takes the sign of x.
    const I sign = bits(x) & splat(std::int32_t(0x80000000));
    t = from_bits(bits(t) | (sign & (t == splat(0.0f))));
    return select(small, t, x);
}

// round_f32 lane by lane, then clamped to -limit..limit (an integer below 2^31); not-a-number
// gives 0. Rounding and clamping commute here, the limit being a whole number.
inline I round_clamped(F x, float limit) {
    F c = select(x > splat(limit), splat(limit), x);
    c = select(c < splat(-limit), splat(-limit), c);
    c = select(x == x, c, F{});
    const I whole = __builtin_convertvector(c, I);
    const F fraction = c - __builtin_convertvector(whole, F);  // exact
    // The masks are -1 where true.
    return whole - (fraction >= splat(0.5f)) + (fraction <= splat(-0.5f));
}

}  // namespace mrv::wind::lanes
