// The turn wraps skip the remainder in their common cases: they must still give what the
// remainder gives, to the bit and to the sign of zero.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "bit_pattern.hpp"
#include "geometry/wrap.hpp"

namespace {

using namespace mrv::geometry;

// The reference for wrap180, with results above -180 and up to 180. fmod is exact and keeps the
// sign of its argument, so r lies strictly between -360 and 360 and one shift is enough: 540
// leaves 180, which stays, and -540 leaves -180, which becomes 180.
double remainder180(double a) {
    double r = std::fmod(a, 360.0);
    if (r > 180.0) r -= 360.0;
    else if (r <= -180.0) r += 360.0;
    return r;
}

double remainder360(double a) {
    double r = std::fmod(a, 360.0);
    if (r < 0.0) r += 360.0;
    // Adding 360 to a tiny negative such as -1e-17 rounds to exactly 360, which is outside the
    // range, so it becomes 0.
    if (r >= 360.0) r = 0.0;
    return r;
}

using fixture::bits;

TEST(Wrap, AgreesWithTheRemainderToTheBit) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    // The values sit on and right beside each limit, where a shortcut could pick the wrong branch.
    // -360 leaves a remainder of -0.0, which neither reference shifts, so the wraps must return
    // negative zero too.
    const double values[] = {0.0,
                             -0.0,
                             tiny,
                             -tiny,
                             -1e-300,
                             1e-17,
                             -1e-17,
                             179.99999999999997,
                             180.0,
                             std::nextafter(180.0, 1e9),
                             -180.0,
                             std::nextafter(-180.0, -1e9),
                             359.99999999999994,
                             360.0,
                             -360.0,
                             std::nextafter(-360.0, 0.0),
                             std::nextafter(-360.0, -1e9),
                             540.0,
                             719.9999999999999,
                             720.0,
                             -719.0,
                             1e10,
                             -1e10,
                             123.456,
                             -123.456,
                             400.25,
                             -400.25};
    for (double a : values) {
        EXPECT_EQ(bits(wrap180(a)), bits(remainder180(a))) << a;
        EXPECT_EQ(bits(wrap360(a)), bits(remainder360(a))) << a;
    }
    // NaN has many bit patterns, so these inputs are checked with isnan instead of by bits.
    for (double a : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(std::isnan(wrap180(a))) << a;
        EXPECT_TRUE(std::isnan(wrap360(a))) << a;
    }
}

}  // namespace
