/*
 * Maps a wind to a fraction of the way between two thresholds. The recovery overload only picks a
 * shape and hands over to the first function, which does the arithmetic.
 */
#include "boat/curve_shape.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mrv::boat {

double curve_fraction(const CurveShape& shape, double x, double lo, double hi) {
    // These two returns also guard the division below: when lo equals hi, a number x always meets
    // one of them, and x equal to both gives 0.
    if (x <= lo) return 0.0;
    if (x >= hi) return 1.0;
    const double w = (x - lo) / (hi - lo);
    switch (shape.kind) {
        case CurveShape::Kind::RaisedCosine: {
            const double c = std::clamp(w, 0.0, 1.0);
            return 0.5 - 0.5 * std::cos(std::numbers::pi * c);
        }
        case CurveShape::Kind::Smootherstep: {
            const double c = std::clamp(w, 0.0, 1.0);
            return ((6.0 * c - 15.0) * c + 10.0) * (c * c * c);
        }
        case CurveShape::Kind::Polynomial: {
            // Stretches lo..hi onto the polynomial's own range: with 10..30 over lws 0 and hws 40,
            // x = 15 gives w = 0.25 and u = 10.
            const double u = shape.lws + w * (shape.hws - shape.lws);
            double p = 0.0;
            // Horner's scheme, highest power first: coefficients 2, 3 at u = 10 give 2, then 23,
            // so the result is 0.23.
            for (double c : shape.coefficients) p = p * u + c;
            return std::clamp(p, 0.0, 100.0) / 100.0;
        }
    }
    return 0.0;
}

double curve_fraction(RecoveryShape shape, const CurveShape& penalty_shape, double x, double lo, double hi) {
    switch (shape) {
        case RecoveryShape::PenaltyCurve: return curve_fraction(penalty_shape, x, lo, hi);
        case RecoveryShape::RaisedCosine: return curve_fraction(CurveShape::raised_cosine(), x, lo, hi);
        case RecoveryShape::Smootherstep: return curve_fraction(CurveShape::smootherstep(), x, lo, hi);
    }
    return 0.0;
}

}  // namespace mrv::boat
