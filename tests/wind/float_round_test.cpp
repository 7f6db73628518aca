/*
 * Holds floor_f32 and round_f32 to std::floor and std::round, first on chosen edges, then on
 * 200,000 pairs of random values from a fixed seed. Both tests pass each result through
 * expect_same, which compares bits but lets any two not-a-numbers match.
 */
#include "wind/float_round.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace mrv::wind {
namespace {

// Bit for bit, so that the sign of zero and not-a-number count too.
void expect_same(float got, float want, float x) {
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << x;
    } else {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want)) << x << " gave " << got;
    }
}

TEST(FloatRound, MatchesTheLibraryOnEdges) {
    const float inf = std::numeric_limits<float>::infinity();
    // 0.49999997 is the largest float below one half: adding 0.5 to it rounds to 1, so floor(x +
    // 0.5) would give 1 where std::round gives 0.
    for (float x : {0.0f,       -0.0f,       0.5f,         -0.5f,         1.5f,           -1.5f,         2.5f,
                    -2.5f,      0.49999997f, -0.49999997f, 0.99999994f,   -0.99999994f,   1e-40f,        -1e-40f,
                    8388607.5f, -8388607.5f, 8388609.0f,   2147483520.0f, -2147483520.0f, 2147483648.0f, -2147483648.0f,
                    3e38f,      -3e38f,      inf,          -inf,          std::nanf("")}) {
        expect_same(floor_f32(x), std::floor(x), x);
        expect_same(round_f32(x), std::round(x), x);
    }
}

TEST(FloatRound, MatchesTheLibraryOnRandomValues) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns cover every exponent; scaled ones the range that matters.
        const float any = std::bit_cast<float>(bits(random));
        // Within about two million either way, in steps of 1/1024 near zero, so many have a
        // fraction to round.
        const float near = float(std::int32_t(bits(random))) / 1024.0f;
        for (float x : {any, near}) {
            expect_same(floor_f32(x), std::floor(x), x);
            expect_same(round_f32(x), std::round(x), x);
        }
    }
}

}  // namespace
}  // namespace mrv::wind
