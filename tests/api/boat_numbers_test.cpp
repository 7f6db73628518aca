/*
 * Pins how single-precision values reach the JSON text. A float goes through f32_json_number, or
 * through r3 or r1 where it is rounded, and append_json_number writes the result, whose text the
 * tables compare. Infinity and NaN have no JSON form and come out as null.
 */
#include "api/boats/boat_numbers.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "api/boats/json_out.hpp"

namespace mrv::api {
namespace {

std::string written(double v) {
    std::string out;
    append_json_number(out, v);
    return out;
}

TEST(BoatNumbers, SinglePrecisionConstantsAsTheirShortText) {
    // Widening alone would not do: the float 0.1f is 0.10000000149011612 as a double. The
    // conversion has to give the double nearest to the float's own shortest text, here 0.1.
    const std::pair<float, const char*> table[] = {
        {0.1f, "0.1"},
        {43.6f, "43.6"},
        {1.014f, "1.014"},
        {0.3f, "0.3"},
        {1.2f, "1.2"},
        {1.0f, "1.0"},
        {27.01f, "27.01"},
        {-0.5f, "-0.5"},
        {0.0f, "0.0"},
        {16777216.0f, "16777216.0"},
        {1e-7f, "1e-7"},
        {std::numeric_limits<float>::infinity(), "null"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
    };
    for (const auto& [value, want] : table) {
        SCOPED_TRACE(want);
        EXPECT_EQ(written(f32_json_number(value)), want);
    }
    EXPECT_FALSE(f32_json_number(std::optional<float>{}).has_value());
    EXPECT_EQ(f32_json_number(std::optional<float>{0.1f}), 0.1);
    const float axis[] = {0.0f, 0.1f, 52.5f};
    EXPECT_EQ(f32_json_number(std::span<const float>(axis)), (std::vector<double>{0.0, 0.1, 52.5}));
}

TEST(BoatNumbers, ThreeAndOneDecimals) {
    struct Case {
        float value;
        const char* three;
        const char* one;
    };
    // 0.25 lies exactly between two one-decimal values and goes to 0.3, and -0.25 goes to -0.3, so
    // halves go away from zero. A negative value rounded to nothing keeps its sign, as in -0.0.
    const Case table[] = {
        {12.34567f, "12.346", "12.3"}, {12.0f, "12.0", "12.0"},
        {0.1f, "0.1", "0.1"},          {0.0005f, "0.001", "0.0"},
        {-0.0005f, "-0.001", "-0.0"},  {0.25f, "0.25", "0.3"},
        {-0.25f, "-0.25", "-0.3"},     {149.99f, "149.99", "150.0"},
        {14.4f, "14.4", "14.4"},       {std::numeric_limits<float>::quiet_NaN(), "null", "null"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.three);
        EXPECT_EQ(written(r3(c.value)), c.three);
        EXPECT_EQ(written(r1(c.value)), c.one);
    }
}

}  // namespace
}  // namespace mrv::api
