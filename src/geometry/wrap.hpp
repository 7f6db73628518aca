#pragma once
// Angles brought into a turn: (-180, 180], the one longitude and wind-angle convention of the
// search, and [0, 360) for headings. Both sit on the search's hottest path, so the common
// cases skip the remainder; they give what the remainder gives, to the bit.
#include <cmath>

namespace mrv::geometry {

// `a` brought into (-180, 180]; NaN and infinities give NaN.
inline double wrap180(double a) {
    if (a > -180.0 && a <= 180.0) return a;  // the remainder is `a` itself there
    double r = std::fmod(a, 360.0);  // exact, in (-360, 360)
    if (r > 180.0) r -= 360.0;
    else if (r <= -180.0) r += 360.0;
    return r;
}

// `a` brought into [0, 360); a result of exactly 360 (from a tiny negative angle) becomes 0.
// Within one turn of the range the remainder is `a` or `a` - 360, both exact.
inline double wrap360(double a) {
    double r = a;
    if (a >= 360.0 && a < 720.0) return a - 360.0;
    if (!(a > -360.0 && a < 360.0)) r = std::fmod(a, 360.0);
    if (r < 0.0) r += 360.0;
    if (r >= 360.0) r = 0.0;
    return r;
}

}  // namespace mrv::geometry
