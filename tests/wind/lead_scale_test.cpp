#include "wind/lead_scale.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::wind {
namespace {

TEST(ComponentScale, StepsFromTheSpan) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<float> values;
        float offset, step;
    };
    for (const Case& c : {
             Case{"uniform", {4, 4, 4}, 4, 0.01f},
             Case{"1.27 m/s: 127 steps of 0.01", {0, 1.27f}, 0, 0.01f},
             Case{"30 m/s: 93.75 steps of 0.32", {-10, 20, 5}, -10, 0.32f},
             Case{"infinities and NaN skipped", {inf, -3, nan, -inf, 27}, -3, 0.32f},
             Case{"nothing finite", {nan, inf}, 0, 0.01f},
             Case{"empty", {}, 0, 0.01f},
             // max - min overflows f32: the span is infinite and the exponent stops at its bound.
             Case{"overflowing span", {-3e38f, 3e38f}, -3e38f, float(std::ldexp(1.0, 128) / 100)},
             Case{"widest finite span", {0, 3.4e38f}, 0, float(std::ldexp(1.0, 128) / 100)},
         }) {
        ComponentScale s = ComponentScale::of(c.values);
        EXPECT_EQ(s.offset, c.offset) << c.what;
        EXPECT_EQ(s.step, c.step) << c.what;
        EXPECT_EQ(s.inv, 1.0f / c.step) << c.what;
        EXPECT_TRUE(std::isfinite(s.step) && s.inv > 0) << c.what;
    }
}

TEST(ComponentScale, SnapsToTheLevelsAboveTheOffset) {
    ComponentScale s = ComponentScale::of(std::vector<float>{-10, 20});  // step 0.32
    EXPECT_FLOAT_EQ(s.snap(-10), -10);
    EXPECT_FLOAT_EQ(s.snap(-9.8f), -9.68f);   // 0.625 steps rounds up
    EXPECT_FLOAT_EQ(s.snap(-9.85f), -10);     // 0.47 steps rounds down
    EXPECT_FLOAT_EQ(s.snap(20), -10 + 94 * 0.32f);
}

}  // namespace
}  // namespace mrv::wind
