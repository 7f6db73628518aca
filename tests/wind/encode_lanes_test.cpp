/*
 * Compares the vector helpers of the wind encoder with the standard library's one-value functions.
 * A shared list of edge and random floats is loaded one vector at a time, and each lane is checked
 * against the scalar result for the same element. The mask test and the narrowing store are
 * checked on small vectors written by hand.
 */
#include "wind/encode_lanes.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include "support/non_finite.hpp"

namespace mrv::wind {
namespace {

using mrv::test_support::kInfF;

// The edges include the floats next to 0.5 and 1, the largest float with a fractional half
// (8388607.5), the last float below 2^31 and the halves around the 32767 clamp. The list is padded
// to a multiple of the lane width, so the loops below can load full vectors without reading past
// its end.
std::vector<float> values() {
    std::vector<float> v{0.0f,          -0.0f,          0.5f,          -0.5f,          0.49999997f, -0.49999997f,
                         0.99999994f,   -0.99999994f,   1e-40f,        -1e-40f,        8388607.5f,  -8388607.5f,
                         2147483520.0f, -2147483520.0f, 2147483648.0f, -2147483648.0f, 32766.5f,    -32766.5f,
                         32767.4f,      -32767.4f,      32767.5f,      -32767.5f,      3e38f,       -3e38f,
                         kInfF,         -kInfF,         std::nanf(""), -std::nanf("")};
    std::mt19937 random(5);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 100000; ++i) {
        v.push_back(std::bit_cast<float>(bits(random)));
        // Gives fractions between -32768 and 32768, the range where rounding and the clamp matter;
        // raw bit patterns seldom land there.
        v.push_back(float(std::int32_t(bits(random))) / 65536.0f);
    }
    while (v.size() % lanes::kWidth) v.push_back(1.5f);
    return v;
}

// Each lane gives what the one-value function gives, to the bit (any not-a-number for one).
TEST(EncodeLanes, FloorAndRoundAsOneValueAtATime) {
    const auto v = values();
    for (std::size_t i = 0; i < v.size(); i += lanes::kWidth) {
        const lanes::F x = lanes::load(v.data() + i);
        const lanes::F floor = lanes::floor(x);
        const lanes::I round = lanes::round_clamped(x, 32767.0f);
        for (std::size_t k = 0; k < lanes::kWidth; ++k) {
            const float one = v[i + k];
            const float want = std::floor(one);
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(floor[k])) << one;
            } else {
                // Comparing bits tells -0.0 from 0.0, which compare equal as floats.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(floor[k]), std::bit_cast<std::uint32_t>(want)) << one;
            }
            // Halves round away from zero, so -0.5 gives -1, and not-a-number gives 0. Clamping
            // comes before the conversion because a float outside the integer's range has no
            // defined result.
            const float rounded = std::isnan(one) ? 0.0f : std::clamp(std::round(one), -32767.0f, 32767.0f);
            EXPECT_EQ(round[k], std::int32_t(rounded)) << one;
        }
    }
}

// Where a lane counts as nonnegative, its whole part is its floor to the bit; every value that is
// not (negative, negative zero, too large, not a number) is left to the full floor.
TEST(EncodeLanes, WholePartOnlyWhereItIsTheFloor) {
    const auto v = values();
    int whole = 0;
    for (std::size_t i = 0; i < v.size(); i += lanes::kWidth) {
        const lanes::F x = lanes::load(v.data() + i);
        const lanes::I fast = lanes::nonnegative(x);
        // Lanes that fail the test are replaced by zero before truncating, and their results are
        // not compared.
        const lanes::F part = lanes::truncate(lanes::select(fast, x, lanes::F{}));
        for (std::size_t k = 0; k < lanes::kWidth; ++k) {
            const float one = v[i + k];
            const bool expected = !std::signbit(one) && one < 2147483520.0f;  // false for not-a-number
            EXPECT_EQ(fast[k] != 0, expected) << one;
            if (fast[k]) {
                ++whole;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(part[k]), std::bit_cast<std::uint32_t>(std::floor(one))) << one;
            }
        }
    }
    // About half of the 100000 scaled values are nonnegative, so a small count would mean that the
    // comparison above hardly ran.
    EXPECT_GT(whole, 1000);
}

TEST(EncodeLanes, AllLanesAndStoreInOrder) {
    EXPECT_TRUE(lanes::all(lanes::I{-1, -1, -1, -1}));
    for (int k = 0; k < 4; ++k) {
        lanes::I mask{-1, -1, -1, -1};
        mask[k] = 0;
        EXPECT_FALSE(lanes::all(mask)) << k;
    }
    // The store starts at the second element and writes eight, so the zeros at both ends show that
    // it stays within its range. The first vector carries both 16-bit limits.
    std::int16_t out[10] = {};
    lanes::store(out + 1, lanes::I{-32768, 32767, 0, -1}, lanes::I{1, 2, -3, 4});
    EXPECT_EQ(std::vector<std::int16_t>(out, out + 10),
              (std::vector<std::int16_t>{0, -32768, 32767, 0, -1, 1, 2, -3, 4, 0}));
}

}  // namespace
}  // namespace mrv::wind
