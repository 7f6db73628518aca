#pragma once
// Angles brought into the half-open turn (-180, 180], the one longitude convention of the search.
#include <cmath>

namespace mrv::route {

// `a` brought into (-180, 180]; NaN and infinities give NaN.
inline double wrap180(double a) {
    double r = std::fmod(a, 360.0);  // exact, in (-360, 360)
    if (r > 180.0) r -= 360.0;
    else if (r <= -180.0) r += 360.0;
    return r;
}

}  // namespace mrv::route
