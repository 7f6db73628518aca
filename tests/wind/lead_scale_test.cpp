#include "wind/lead_scale.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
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
    EXPECT_FLOAT_EQ(s.snap(-9.8f), -9.68f);  // 0.625 steps rounds up
    EXPECT_FLOAT_EQ(s.snap(-9.85f), -10);  // 0.47 steps rounds down
    EXPECT_FLOAT_EQ(s.snap(20), -10 + 94 * 0.32f);
}

// The rules written out plainly: one walk, a bound replaced only by a strictly smaller or greater
// finite value.
ComponentScale reference_scale(const std::vector<float>& values) {
    float min = std::numeric_limits<float>::infinity(), max = -min;
    bool any = false;
    for (float x : values) {
        if (!std::isfinite(x)) continue;
        any = true;
        if (x < min) min = x;
        if (x > max) max = x;
    }
    if (!any) return {0, 0.01f, 100};
    const double span = double(max - min) * 100.0;
    int n = 0;
    while (n < 128 && span / std::ldexp(1.0, n) > 127) ++n;
    const float step = float(std::ldexp(1.0, n) / 100.0);
    return {min, step, 1.0f / step};
}

void expect_same_bits(const ComponentScale& got, const ComponentScale& want, const std::string& what) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.offset), std::bit_cast<std::uint32_t>(want.offset)) << what;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.step), std::bit_cast<std::uint32_t>(want.step)) << what;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.inv), std::bit_cast<std::uint32_t>(want.inv)) << what;
}

// Lists whose bounds are zeros of both signs, infinities, not-a-number and the largest finite
// values, at every place of the lanes and their tails.
std::vector<std::vector<float>> bound_cases() {
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_real_distribution<float> wind(-40, 40);
    std::vector<std::vector<float>> lists;
    // Zeros of both signs as the bounds, in either order and at every place: the first one wins.
    for (std::size_t at = 0; at < 20; ++at) {
        for (float first : {0.0f, -0.0f}) {
            std::vector<float> v(20, 3.0f);
            for (std::size_t k = at; k < v.size(); k += 3) v[k] = k == at ? first : -first;
            lists.push_back(v);
            for (float& x : v) x = x == 0 ? x : -3.0f;
            lists.push_back(v);
        }
    }
    for (std::size_t n : {1u, 7u, 8u, 9u, 17u, 1000u, 1001u}) {
        std::vector<float> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(wind(random));
        lists.push_back(v);
        // Bounds hidden among infinities and not-a-number, at the end, in the lanes' tail.
        for (std::size_t i = 0; i < n; i += 2) v[i] = i % 4 ? nan : (i % 3 ? inf : -inf);
        lists.push_back(v);
        for (float& x : v) x = std::bit_cast<float>(bits(random));
        lists.push_back(v);
    }
    lists.push_back(std::vector<float>(33, nan));
    // The largest finite values are bounds; the infinities beside them are not.
    const float largest = std::numeric_limits<float>::max();
    lists.push_back({1, largest, inf, 2, -inf, 3, -largest, nan, 4});
    return lists;
}

TEST(ComponentScale, EqualsOneWalkOverTheValues) {
    for (const auto& v : bound_cases()) {
        expect_same_bits(ComponentScale::of(v), reference_scale(v), ::testing::PrintToString(v));
    }
}

// Every path the processor runs finds the same scale, each list also cut at every start up to
// the widest path's eight lanes so that its bounds fall in the lanes and in the tail.
TEST(ComponentScale, EveryPathFindsTheSameScale) {
    for (const auto& whole : bound_cases()) {
        for (std::size_t start = 0; start <= 8 && start <= whole.size(); ++start) {
            const std::vector<float> v(whole.begin() + std::ptrdiff_t(start), whole.end());
            for (EncodePath path : encode_paths()) {
                const std::string what = (path == EncodePath::avx2 ? "avx2 " : "sse2 ") + ::testing::PrintToString(v);
                expect_same_bits(ComponentScale::of(v, path), reference_scale(v), what);
            }
        }
    }
}

}  // namespace
}  // namespace mrv::wind
