/*
 * Checks curve_fraction, which turns a position x within a range lo to hi into a fraction from 0
 * to 1 along a chosen curve. The first test feeds it smootherstep, raised cosine and polynomial
 * shapes, at the ends, outside the range and on an empty range. The second covers the overload for
 * recovery, which either reuses the penalty curve or names its own shape.
 */
#include "boat/curve_shape.hpp"

#include <gtest/gtest.h>

namespace mrv::boat {
namespace {

// The penalty polynomial of the packaged first rules format.
CurveShape first_rules_polynomial() {
    // Coefficients run from the highest power down and give a percentage. The last two numbers are
    // the range the polynomial was written for.
    return CurveShape::polynomial(
        {8.21565e-15, 0.00025679, -0.025678992, 0.956690978, -16.3150717, 130.3637174, -397.862533}, 10, 30);
}

struct ShapeCase {
    const char* name;
    CurveShape shape;
    // x is the position and lo and hi are the boat's range, which may differ from the polynomial's
    // own.
    double x, lo, hi;
    double want;
    // Zero demands an exact result, used at the ends of a range and wherever the value is clamped.
    double tolerance;
};

TEST(CurveShape, Fraction) {
    const auto smooth = CurveShape::smootherstep();
    const auto cosine = CurveShape::raised_cosine();
    const auto poly = first_rules_polynomial();
    // A quarter of the way, smootherstep gives 6t^5 - 15t^4 + 10t^3 = 0.103515625 and the cosine
    // (1 - cos(pi/4)) / 2 = 0.1464. When lo equals hi the curve becomes a step, still 0 at the
    // bound and 1 above it. "poly linear" shows the order and unit: 10 * 2.5 + 0 is 25 percent, so
    // 0.25.
    const std::vector<ShapeCase> cases = {
        {"smooth below", smooth, 5, 10, 30, 0, 0},
        {"smooth at lo", smooth, 10, 10, 30, 0, 0},
        {"smooth at hi", smooth, 30, 10, 30, 1, 0},
        {"smooth above", smooth, 31, 10, 30, 1, 0},
        {"smooth midway", smooth, 20, 10, 30, 0.5, 1e-15},
        {"smooth quarter", smooth, 15, 10, 30, 0.103515625, 1e-15},
        {"cosine at lo", cosine, 10, 10, 30, 0, 0},
        {"cosine at hi", cosine, 30, 10, 30, 1, 0},
        {"cosine midway", cosine, 20, 10, 30, 0.5, 1e-15},
        {"cosine quarter", cosine, 15, 10, 30, 0.14644660940672624, 1e-15},
        {"step below", cosine, 9.999, 10, 10, 0, 0},
        {"step at", smooth, 10, 10, 10, 0, 0},
        {"step above", poly, 10.001, 10, 10, 1, 0},
        {"poly at lo", poly, 10, 10, 30, 0, 0},
        {"poly at hi", poly, 30, 10, 30, 1, 0},
        {"poly 20", poly, 20, 10, 30, 0.5, 5e-6},
        {"poly 12", poly, 12, 10, 30, 0.0171, 5e-5},
        {"poly 25", poly, 25, 10, 30, 0.8947, 5e-5},
        // The boat's range is mapped onto the polynomial's own: 5 of 0..10 is 20 kt of 10..30.
        {"poly mapped", poly, 5, 0, 10, 0.5, 5e-6},
        // Clamped to 0..100 percent.
        {"poly high", CurveShape::polynomial({250}, 0, 1), 0.5, 0, 1, 1, 0},
        {"poly low", CurveShape::polynomial({1, -200}, 0, 1), 0.5, 0, 1, 0, 0},
        {"poly none", CurveShape::polynomial({}, 0, 1), 0.5, 0, 1, 0, 0},
        {"poly linear", CurveShape::polynomial({10, 0}, 0, 10), 2.5, 0, 10, 0.25, 1e-15},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(curve_fraction(c.shape, c.x, c.lo, c.hi), c.want, c.tolerance) << c.name;
    }
}

TEST(CurveShape, RecoveryFollowsThePenaltyCurveOverItsOwnRange) {
    const auto poly = first_rules_polynomial();
    EXPECT_EQ(curve_fraction(RecoveryShape::PenaltyCurve, poly, 12, 10, 30), curve_fraction(poly, 12, 10, 30));
    // 6 in 5 to 15 and 12 in 10 to 30 are both a tenth of the way, so they must meet the
    // polynomial at the same point.
    EXPECT_EQ(curve_fraction(RecoveryShape::PenaltyCurve, poly, 6, 5, 15), curve_fraction(poly, 12, 10, 30));
    EXPECT_EQ(curve_fraction(RecoveryShape::RaisedCosine, poly, 15, 10, 30),
              curve_fraction(CurveShape::raised_cosine(), 15, 10, 30));
    EXPECT_EQ(curve_fraction(RecoveryShape::Smootherstep, poly, 15, 10, 30),
              curve_fraction(CurveShape::smootherstep(), 15, 10, 30));
    // Without this, the two checks above could pass even if both shapes gave the same curve: at a
    // quarter they are 0.1035 and 0.1464.
    EXPECT_NE(curve_fraction(RecoveryShape::Smootherstep, poly, 15, 10, 30),
              curve_fraction(RecoveryShape::RaisedCosine, poly, 15, 10, 30));
}

}  // namespace
}  // namespace mrv::boat
