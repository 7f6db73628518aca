// The small-angle sine and cosine run their two polynomials side by side in vector lanes: they
// must give the scalar polynomials in the step's nested order to the bit, and the library's
// functions beyond 0.2 rad.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "bit_pattern.hpp"
#include "geometry/trig_table.hpp"

namespace {

using namespace mrv::geometry;

SinCos nested(double h) {
    const double q = h * h;
    double s = 1.0 - (1.0 - q / 72.0) * (q / 42.0);
    s = s * (q / -20.0) + 1.0;
    s = s * (q / -6.0) + 1.0;
    double c = 1.0 - (1.0 - q / 56.0) * (q / 30.0);
    c = c * (q / -12.0) + 1.0;
    c = c * (-0.5 * q) + 1.0;
    return {s * h, c};
}

using fixture::bits;

TEST(SmallSinCos, IsTheNestedPolynomialsToTheBit) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> wide(-0.2, 0.2);
    std::uniform_real_distribution<double> exponent(-320, -1);
    for (int i = 0; i < 200000; ++i) {
        // Angles of every size down to subnormal squares, both signs.
        const double h = i % 2 == 0 ? wide(rng) : std::copysign(std::pow(10.0, exponent(rng)), wide(rng));
        const SinCos got = small_sin_cos(h);
        const SinCos want = nested(h);
        ASSERT_EQ(bits(got.sin), bits(want.sin)) << h;
        ASSERT_EQ(bits(got.cos), bits(want.cos)) << h;
    }
    for (double h : {0.0, -0.0, 0.2, -0.2, std::numeric_limits<double>::denorm_min()}) {
        EXPECT_EQ(bits(small_sin_cos(h).sin), bits(nested(h).sin)) << h;
        EXPECT_EQ(bits(small_sin_cos(h).cos), bits(nested(h).cos)) << h;
    }
}

TEST(SmallSinCos, BeyondTheRangeIsTheLibrarys) {
    for (double h : {0.2000000001, -0.25, 1.0, 3.0, -100.0}) {
        EXPECT_EQ(bits(small_sin_cos(h).sin), bits(std::sin(h))) << h;
        EXPECT_EQ(bits(small_sin_cos(h).cos), bits(std::cos(h))) << h;
    }
    EXPECT_TRUE(std::isnan(small_sin_cos(std::numeric_limits<double>::quiet_NaN()).sin));
}

// Which twas read the table: those within 1e-9 of a whole tenth (rounded halves away from zero)
// in -180..180, exactly as the library's round decides; the rest are computed.
TEST(TwaSinCos, TakesTheTableWhereTheLibrarysRoundSays) {
    auto reference = [](double twa) {
        const double tenths = twa * 10.0;
        const double n = std::round(tenths);
        if (std::fabs(tenths - n) <= 1e-9 && std::fabs(n) <= 1800.0) {
            return twa_trig_table()[static_cast<std::size_t>(static_cast<long>(n) + 1800)];
        }
        return SinCos{std::sin(twa * kDegToRad), std::cos(twa * kDegToRad)};
    };
    std::vector<double> twas = {180.0, -180.0, 180.05, -180.05, 180.1, 0.05,
                                -0.05, 0.0,    -0.0,   1e-12,   1e300, std::numeric_limits<double>::infinity()};
    for (int k = -3700; k <= 3700; ++k) {
        const double twa = k * 0.05;  // tenths and the halves between them
        for (double off : {0.0, 1e-11, -1e-11, 2e-10, -2e-10}) twas.push_back(twa + off);
    }
    for (double twa : twas) {
        const SinCos got = twa_sin_cos(twa);
        const SinCos want = reference(twa);
        ASSERT_EQ(bits(got.sin), bits(want.sin)) << twa;
        ASSERT_EQ(bits(got.cos), bits(want.cos)) << twa;
    }
}

}  // namespace
