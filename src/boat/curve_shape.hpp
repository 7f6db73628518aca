#pragma once
// The shapes that penalty and recovery curves follow between two wind thresholds.
#include <cstdint>
#include <vector>

namespace mrv::boat {

struct CurveShape {
    enum class Kind : std::uint8_t { Smootherstep, RaisedCosine, Polynomial };

    Kind kind = Kind::Smootherstep;
    // Polynomial only: coefficients, the first multiplying the highest power, over its own
    // wind range lws..hws in knots; its value is a percentage of the way.
    std::vector<double> coefficients;
    double lws = 0;
    double hws = 0;

    static CurveShape smootherstep() { return {Kind::Smootherstep, {}, 0, 0}; }
    static CurveShape raised_cosine() { return {Kind::RaisedCosine, {}, 0, 0}; }
    static CurveShape polynomial(std::vector<double> coefficients, double lws, double hws) {
        return {Kind::Polynomial, std::move(coefficients), lws, hws};
    }

    friend bool operator==(const CurveShape&, const CurveShape&) = default;
};

// The shape of the recovery curve: the penalty curve's own shape, or one of the two fixed ones.
enum class RecoveryShape : std::uint8_t { PenaltyCurve, RaisedCosine, Smootherstep };

// How far x lies between lo and hi along the shape, in 0..1: 0 at or below lo, 1 at or above
// hi (so lo == hi is a step).
double curve_fraction(const CurveShape& shape, double x, double lo, double hi);

// The same for a recovery shape; PenaltyCurve follows `penalty_shape` over lo..hi.
double curve_fraction(RecoveryShape shape, const CurveShape& penalty_shape, double x, double lo, double hi);

}  // namespace mrv::boat
