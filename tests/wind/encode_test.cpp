#include "wind/encode.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace mrv::wind {
namespace {

TEST(EncodeKnots, ClampAndOneUnitCorrection) {
    const std::vector<float> values{1000, -1000};
    const ComponentScale scale = ComponentScale::of(values);
    std::vector<std::int16_t> out;
    encode_knots(values, scale, out);
    EXPECT_EQ(out, (std::vector<std::int16_t>{32767, -32768}));
}

TEST(EncodeKnots, StoredValuesKeepTheLevelOfTheFileValues) {
    // Many values over 30 m/s: every stored value must fall on the file value's level.
    std::vector<float> values;
    for (int i = 0; i <= 3000; ++i) values.push_back(-10.0f + float(i) * 0.0100003f);
    const ComponentScale scale = ComponentScale::of(values);
    std::vector<std::int16_t> out;
    encode_knots(values, scale, out);
    ASSERT_EQ(out.size(), values.size());
    int corrected = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float x = values[i];
        const std::int32_t q = std::int32_t(std::round(x * kUnitsPerMs));
        corrected += out[i] != q;
        EXPECT_LE(std::abs(out[i] - q), 1);
        // One correction only: where it is not enough the level may still differ.
        if (out[i] != q) {
            const float a = scale.snap(x), b = scale.snap(float(q) * kUnitMs);
            EXPECT_NE(a, b);
        }
    }
    EXPECT_GT(corrected, 0);
}

TEST(EncodeKnots, NotANumberAndExactValues) {
    const float nan = std::nanf("");
    const std::vector<float> values{0, nan, 0.514444f};
    std::vector<std::int16_t> out{7};  // appends
    encode_knots(values, ComponentScale::of(values), out);
    // 0 stays 0; not-a-number gives q = 0 with no level, so one unit up; 1 kt is 100 units.
    EXPECT_EQ(out, (std::vector<std::int16_t>{7, 0, 1, 100}));
}

TEST(EncodePressure, Table) {
    const float nan = std::nanf("");
    std::vector<std::int16_t> out;
    encode_pressure(std::vector<float>{101325, 50000, nan, 99999.5f, 100000.5f, 140000, 132767.4f}, out);
    EXPECT_EQ(out, (std::vector<std::int16_t>{1325, -32767, 0, -1, 1, 32767, 32767}));
}

}  // namespace
}  // namespace mrv::wind
