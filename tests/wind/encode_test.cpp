#include "wind/encode.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <fmt/format.h>

#include <gtest/gtest.h>
#include "support/non_finite.hpp"

namespace mrv::wind {
namespace {

using mrv::test_support::kInfF;
constexpr float kMax = std::numeric_limits<float>::max();

// The rules written out plainly, one value at a time, with the library's floor and round.
float reference_snap(float x, const ComponentScale& s) {
    return std::floor((x - s.offset) * s.inv + 0.5f) * s.step + s.offset;
}

std::int16_t reference_knots(float x, const ComponentScale& s) {
    const float product = x * 194.38461f;
    std::int32_t q = 0;
    if (!std::isnan(product)) q = std::int32_t(std::clamp(std::round(product), -32767.0f, 32767.0f));
    const float a = reference_snap(x, s);
    const float b = reference_snap(float(q) * 0.00514444f, s);
    if (a == b) return std::int16_t(q);
    if (b > a) return std::int16_t(q - 1);
    return std::int16_t(std::min(q + 1, 32767));
}

std::int16_t reference_pressure(float p) {
    const float d = p - 100000.0f;
    if (std::isnan(d)) return 0;
    return std::int16_t(std::clamp(std::round(d), -32767.0f, 32767.0f));
}

// Values where rounding, levels, clamps and the integer range of the floor turn.
std::vector<float> edge_values(const ComponentScale& s) {
    std::vector<float> v{0.0f,
                         -0.0f,
                         std::nanf(""),
                         -std::nanf(""),
                         kInfF,
                         -kInfF,
                         kMax,
                         -kMax,
                         std::numeric_limits<float>::denorm_min(),
                         -std::numeric_limits<float>::denorm_min(),
                         1000,
                         -1000,
                         168.57f,
                         -168.57f,
                         168.5714f,
                         -168.5714f,
                         1e10f,
                         -1e10f,
                         2147483520.0f,
                         s.offset,
                         -s.offset};
    auto around = [&](float x) {
        float up = x, down = x;
        for (int k = 0; k < 3; ++k) {
            v.push_back(up), v.push_back(down);
            up = std::nextafter(up, kInfF), down = std::nextafter(down, -kInfF);
        }
    };
    // Half units of 0.01 kt, where the rounding turns.
    for (int k = -33000; k <= 33000; k += 997) around((float(k) + 0.5f) / 194.38461f);
    around(32767.5f / 194.38461f), around(-32767.5f / 194.38461f);
    // Half levels of the scale, where the snap turns.
    for (int j = -3; j <= 130; ++j) around(s.offset + (float(j) + 0.5f) * s.step);
    // Where (x - offset) x inv leaves the range of a 32-bit integer.
    around(s.offset + 2147483520.0f * s.step), around(s.offset - 2147483520.0f * s.step);
    return v;
}

std::vector<float> random_values(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_real_distribution<float> wind(-80, 80);
    std::vector<float> v;
    for (int i = 0; i < 100000; ++i) v.push_back(wind(random));
    for (int i = 0; i < 20000; ++i) v.push_back(std::bit_cast<float>(bits(random)));
    return v;
}

std::vector<ComponentScale> scales() {
    std::vector<ComponentScale> out{
        {0, 0.01f, 100},
        {-0.0f, 0.01f, 100},
        {-12.3f, 0.32f, 1 / 0.32f},
        {3.7f, 0.04f, 1 / 0.04f},
        {150, 0.01f, 100},  // values far above their levels
        {1e30f, float(std::ldexp(1.0, 100) / 100), 1 / float(std::ldexp(1.0, 100) / 100)},
        {-3e38f, float(std::ldexp(1.0, 128) / 100), 1 / float(std::ldexp(1.0, 128) / 100)},
    };
    for (std::uint32_t seed = 1; seed <= 4; ++seed) out.push_back(ComponentScale::of(random_values(seed)));
    return out;
}

// Every place of the lists, from each start up to a lane's width, so that each value passes
// through the wide loop and through the tail.
template <class Encode, class Reference>
void expect_like_reference(const std::vector<float>& values, Encode encode, Reference reference, const char* what) {
    for (std::size_t start = 0; start < 9 && start < values.size(); ++start) {
        const std::span<const float> part = std::span(values).subspan(start);
        std::vector<std::int16_t> out{-5};  // appends
        encode(part, out);
        ASSERT_EQ(out.size(), part.size() + 1) << what;
        ASSERT_EQ(out[0], -5) << what;
        for (std::size_t i = 0; i < part.size(); ++i) {
            ASSERT_EQ(out[i + 1], reference(part[i])) << what << ": value " << part[i] << " (bits 0x" << std::hex
                                                      << std::bit_cast<std::uint32_t>(part[i]) << std::dec << ")";
        }
    }
}

TEST(EncodeKnots, EqualsTheRulesOnEdgeAndRandomValues) {
    for (const ComponentScale& s : scales()) {
        const std::string what = fmt::format("scale offset {} step {}", s.offset, s.step);
        auto encode = [&](std::span<const float> x, std::vector<std::int16_t>& out) { encode_knots(x, s, out); };
        auto reference = [&](float x) { return reference_knots(x, s); };
        expect_like_reference(edge_values(s), encode, reference, what.c_str());
        std::vector<float> values = random_values(std::bit_cast<std::uint32_t>(s.step));
        values.resize(20003);  // the start loop makes nine copies of this
        expect_like_reference(values, encode, reference, what.c_str());
    }
}

TEST(EncodeKnots, EqualsTheRulesOverEveryExponent) {
    // A sweep over the 32-bit patterns with a prime stride: every exponent and sign, many mantissas.
    std::vector<float> values;
    for (std::uint64_t b = 0; b < (std::uint64_t(1) << 32); b += 4099)
        values.push_back(std::bit_cast<float>(std::uint32_t(b)));
    for (const ComponentScale& s : {ComponentScale{0, 0.01f, 100}, ComponentScale{-12.3f, 0.32f, 1 / 0.32f}}) {
        std::vector<std::int16_t> out;
        encode_knots(values, s, out);
        for (std::size_t i = 0; i < values.size(); ++i) {
            ASSERT_EQ(out[i], reference_knots(values[i], s)) << values[i];
        }
    }
}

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

TEST(EncodePressure, EqualsTheRulesOnEdgeAndRandomValues) {
    std::vector<float> values{0.0f, -0.0f, std::nanf(""), kInfF, -kInfF, kMax, -kMax, 67232.5f, 132767.5f};
    for (int k = -33000; k <= 33000; k += 7) {
        const float half = 100000.0f + float(k) + 0.5f;
        values.insert(values.end(), {half, std::nextafter(half, kInfF), std::nextafter(half, -kInfF)});
    }
    for (float x : random_values(9)) values.push_back(x * 1000 + 100000);
    expect_like_reference(
        values, [](std::span<const float> x, std::vector<std::int16_t>& out) { encode_pressure(x, out); },
        reference_pressure, "pressure");
}

const char* path_name(EncodePath path) { return path == EncodePath::avx2 ? "avx2" : "sse2"; }

// Edge values, random ones and a sweep over the 32-bit patterns (every exponent and sign).
std::vector<float> table_for(const ComponentScale& s) {
    std::vector<float> values = edge_values(s);
    std::vector<float> random = random_values(std::bit_cast<std::uint32_t>(s.offset) ^ 77);
    values.insert(values.end(), random.begin(), random.begin() + 20000);
    for (std::uint64_t b = 0; b < (std::uint64_t(1) << 32); b += 65521)
        values.push_back(std::bit_cast<float>(std::uint32_t(b)));
    return values;
}

// Each path against the rules, from every start up to the widest path's sixteen values a step
// (so that each value passes through the wide loop and through the padded tail), the list
// written exactly where it is asked, and the paths against each other.
template <class Encode, class Reference>
void expect_every_path(const std::vector<float>& values, Encode encode, Reference reference, const std::string& what) {
    const std::vector<EncodePath> paths = encode_paths();
    ASSERT_EQ(paths.front(), EncodePath::sse2);
    for (std::size_t start = 0; start < 17; ++start) {
        const std::span<const float> part = std::span(values).subspan(start);
        std::vector<std::vector<std::int16_t>> outs;
        for (EncodePath path : paths) {
            std::vector<std::int16_t> out(part.size() + 2, -5);
            encode(path, part, std::span(out).subspan(1, part.size()));
            ASSERT_EQ(out.front(), -5) << what << " " << path_name(path);
            ASSERT_EQ(out.back(), -5) << what << " " << path_name(path);
            for (std::size_t i = 0; i < part.size(); ++i) {
                ASSERT_EQ(out[i + 1], reference(part[i]))
                    << what << " " << path_name(path) << ": value " << part[i] << " (bits 0x" << std::hex
                    << std::bit_cast<std::uint32_t>(part[i]) << std::dec << ")";
            }
            outs.push_back(std::move(out));
        }
        for (const auto& out : outs) ASSERT_EQ(out, outs.front()) << what;
    }
}

TEST(EncodePaths, EveryPathGivesTheSameBits) {
    for (const ComponentScale& s : scales()) {
        const std::string what = fmt::format("knots, scale offset {} step {}", s.offset, s.step);
        expect_every_path(
            table_for(s),
            [&](EncodePath path, std::span<const float> x, std::span<std::int16_t> out) {
                encode_knots_on(path, x, s, out);
            },
            [&](float x) { return reference_knots(x, s); }, what);
    }
    std::vector<float> pressures = table_for(ComponentScale{});
    for (int k = -33000; k <= 33000; k += 7) {
        const float half = 100000.0f + float(k) + 0.5f;
        pressures.insert(pressures.end(), {half, std::nextafter(half, kInfF), std::nextafter(half, -kInfF)});
    }
    expect_every_path(
        pressures,
        [](EncodePath path, std::span<const float> x, std::span<std::int16_t> out) {
            encode_pressure_on(path, x, out);
        },
        reference_pressure, "pressure");
}

// A short list lies wholly in the widest path's padded tail.
TEST(EncodePaths, ShortListsOnEveryPath) {
    const ComponentScale s{-12.3f, 0.32f, 1 / 0.32f};
    const std::vector<float> values{std::nanf(""), 0.5f / 194.38461f, -0.5f / 194.38461f, 1000, -1000, -0.0f, 7.3f};
    for (EncodePath path : encode_paths()) {
        for (std::size_t n = 0; n <= values.size(); ++n) {
            std::vector<std::int16_t> out(n + 1, -5);
            encode_knots_on(path, std::span(values).first(n), s, std::span(out).first(n));
            for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(out[i], reference_knots(values[i], s)) << path_name(path);
            EXPECT_EQ(out[n], -5) << path_name(path);
        }
    }
}

}  // namespace
}  // namespace mrv::wind
