#pragma once
// The sine and cosine of every tenth of a degree of twa from -180 to 180, built once for the
// whole process on first use and then only read: a step whose twa lies on that grid takes
// them from here instead of computing them.
#include <array>
#include <cmath>
#include <cstddef>

#include <emmintrin.h>

#include "geometry/geodesy.hpp"

namespace mrv::geometry {

struct SinCos {
    double sin = 0;
    double cos = 1;
};

inline constexpr std::size_t kTrigEntries = 3601;  // entry n + 1800 holds n / 10 degrees

using TrigTable = std::array<SinCos, kTrigEntries>;

TrigTable build_trig_table();

// The shared table; concurrent first callers wait for the one that builds it. Inline, so that
// a step reads it without a call.
inline const TrigTable& twa_trig_table() {
    static const TrigTable table = build_trig_table();  // a thread-safe one-time initialisation
    return table;
}

// The sine and cosine of a twa in degrees: from the table when 10 x twa is within 1e-9 of a
// whole number n with |n| <= 1800, else computed.
inline SinCos twa_sin_cos(double twa) {
    const double tenths = twa * 10.0;
    // NaN, infinities and angles off the table are computed. Within it the conversion truncates
    // and the remainder is exact, so n is the library's round (halves away from zero).
    if (std::fabs(tenths) <= 1801.0) {
        const long whole = static_cast<long>(tenths);
        const double rest = tenths - static_cast<double>(whole);
        const long n = whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
        if (std::fabs(tenths - static_cast<double>(n)) <= 1e-9 && n >= -1800 && n <= 1800) {
            return twa_trig_table()[static_cast<std::size_t>(n + 1800)];
        }
    }
    const double r = twa * kDegToRad;
    return {std::sin(r), std::cos(r)};
}

// Sine and cosine of a small angle in radians: Taylor polynomials in the step's nested order up
// to 0.2 rad, the library's functions beyond (and for NaN). The two polynomials run side by
// side in the two lanes of SSE2 registers, each lane doing the scalar operations in their
// order (q / -2 is -0.5 q exactly), so the values are the scalar ones to the bit with half the
// divisions.
inline SinCos small_sin_cos(double h) {
    if (!(std::fabs(h) <= 0.2)) return {std::sin(h), std::cos(h)};
    const __m128d q = _mm_set1_pd(h * h);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d a = _mm_div_pd(q, _mm_setr_pd(72.0, 56.0));
    const __m128d b = _mm_div_pd(q, _mm_setr_pd(42.0, 30.0));
    const __m128d c = _mm_div_pd(q, _mm_setr_pd(-20.0, -12.0));
    const __m128d d = _mm_div_pd(q, _mm_setr_pd(-6.0, -2.0));
    __m128d t = _mm_sub_pd(one, _mm_mul_pd(_mm_sub_pd(one, a), b));
    t = _mm_add_pd(_mm_mul_pd(t, c), one);
    t = _mm_add_pd(_mm_mul_pd(t, d), one);
    return {_mm_cvtsd_f64(t) * h, _mm_cvtsd_f64(_mm_unpackhi_pd(t, t))};
}

}  // namespace mrv::geometry
