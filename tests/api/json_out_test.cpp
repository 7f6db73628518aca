/*
 * Checks the JSON writer against two references: the text json_number gives for the same value,
 * and a literal for a whole object built by chained calls. The writer places commas and escapes
 * itself, so callers give only keys, values and matching begin and end calls.
 */
#include "api/boats/json_out.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/text_forms.hpp"

namespace mrv::api {
namespace {

TEST(JsonOut, NumbersReadAsTheHouseWritesThem) {
    // Includes both zeros, neighbours of 1e-5 and 1e16, the smallest subnormal, and values JSON
    // cannot express.
    const double table[] = {0.0,
                            -0.0,
                            12.0,
                            12.346,
                            0.1,
                            -2.5,
                            1e-5,
                            9.99e-6,
                            1e15,
                            9999999999999998.0,
                            1e16,
                            1e21,
                            5e-324,
                            43.6,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    for (double v : table) {
        SCOPED_TRACE(v);
        std::string out;
        append_json_number(out, v);
        EXPECT_EQ(out, json_number(v));
    }
    // The fixed seed repeats the same 2000 values, of sizes 1e-8 to 1e18 with alternating signs.
    std::mt19937_64 random(27);
    std::uniform_real_distribution<double> exponent(-8, 18);
    for (int i = 0; i < 2000; ++i) {
        const double v = std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1);
        std::string out;
        append_json_number(out, v);
        EXPECT_EQ(out, json_number(v)) << v;
    }
}

TEST(JsonOut, CompactObjectsInWrittenOrder) {
    JsonOut out;
    out.begin_object();
    out.key("b").integer(-3).key("a").number(12.0);
    out.key("list").begin_array().boolean(true).null().begin_array().end_array().begin_object().end_object();
    out.end_array();
    out.key("text").string("q\"\\\n\t\x01/é");
    // The largest 64-bit unsigned value, which a signed conversion would spoil.
    out.key("u").unsigned_integer(18446744073709551615u);
    out.key("raw").raw("[1.0]");
    out.end_object();
    EXPECT_EQ(out.take(), R"({"b":-3,"a":12.0,"list":[true,null,[],{}],"text":"q\"\\\n\t\u0001/é",)"
                          R"("u":18446744073709551615,"raw":[1.0]})");
}

}  // namespace
}  // namespace mrv::api
