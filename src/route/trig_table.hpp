#pragma once
// The sine and cosine of every tenth of a degree of twa from -180 to 180, built once for the
// whole process on first use and then only read: a step whose twa lies on that grid takes
// them from here instead of computing them.
#include <array>
#include <cmath>
#include <cstddef>

namespace mrv::route {

struct SinCos {
    double sin = 0;
    double cos = 1;
};

inline constexpr std::size_t kTrigEntries = 3601;  // entry n + 1800 holds n / 10 degrees

using TrigTable = std::array<SinCos, kTrigEntries>;

// The shared table; concurrent first callers wait for the one that builds it.
const TrigTable& twa_trig_table();

inline constexpr double kDegToRad = 0.017453292519943295;  // pi / 180

// The sine and cosine of a twa in degrees: from the table when 10 x twa is within 1e-9 of a
// whole number n with |n| <= 1800, else computed.
inline SinCos twa_sin_cos(double twa) {
    const double tenths = twa * 10.0;
    const double n = std::round(tenths);
    // Compared before the conversion: NaN, infinities and angles off the table never index it.
    if (std::fabs(tenths - n) <= 1e-9 && std::fabs(n) <= 1800.0) {
        return twa_trig_table()[static_cast<std::size_t>(static_cast<long>(n) + 1800)];
    }
    const double r = twa * kDegToRad;
    return {std::sin(r), std::cos(r)};
}

// Sine and cosine of a small angle in radians: Taylor polynomials in the step's nested order up
// to 0.2 rad, the library's functions beyond (and for NaN).
inline SinCos small_sin_cos(double h) {
    if (!(std::fabs(h) <= 0.2)) return {std::sin(h), std::cos(h)};
    const double q = h * h;
    double s = 1.0 - (1.0 - q / 72.0) * (q / 42.0);
    s = s * (q / -20.0) + 1.0;
    s = s * (q / -6.0) + 1.0;
    double c = 1.0 - (1.0 - q / 56.0) * (q / 30.0);
    c = c * (q / -12.0) + 1.0;
    c = c * (-0.5 * q) + 1.0;
    return {s * h, c};
}

}  // namespace mrv::route
