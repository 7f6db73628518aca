/*
 * Pins the exact text that numbers, number lists and quoted strings are turned into. Fixed tables
 * compare the plain, point and JSON forms of a double side by side, and a pseudo-random run checks
 * that each form parses back to the same bits. The remaining tests cover single precision, lists
 * built from the point form, and the escapes of quoted text.
 */
#include "base/text_forms.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>
#include "support/non_finite.hpp"

namespace mrv {
namespace {

using mrv::test_support::kInf;
using mrv::test_support::kNaN;

// Expected texts of one double in each form. A null plain or point skips that comparison, as for
// 5e-324, whose positional form would run to 324 decimals; json is always compared.
struct NumberCase {
    double value;
    const char* plain;
    const char* point;
    const char* json;
};

TEST(TextForms, NumbersInTheirThreeForms) {
    // The JSON form turns to an exponent at both ends: 1e15 is still written out with ".0" but
    // 1e16 is not, and 0.00001 is written out but 1e-6 is not. Digits are the shortest that
    // identify the double, padded with zeros: 18446744073709551616 becomes 18446744073709552000.
    const NumberCase table[] = {
        {0.0, "0", "0.0", "0.0"},
        {-0.0, "-0", "-0.0", "-0.0"},
        {91, "91", "91.0", "91.0"},
        {12.5, "12.5", "12.5", "12.5"},
        {-0.25, "-0.25", "-0.25", "-0.25"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "0.30000000000000004"},
        {1e15, "1000000000000000", "1000000000000000.0", "1000000000000000.0"},
        {1e16, "10000000000000000", "10000000000000000.0", "1e16"},
        {1e21, "1000000000000000000000", "1000000000000000000000.0", "1e21"},
        {123456.789, "123456.789", "123456.789", "123456.789"},
        {0.0001, "0.0001", "0.0001", "0.0001"},
        {0.00001, "0.00001", "0.00001", "0.00001"},
        {1e-6, "0.000001", "0.000001", "1e-6"},
        {-1.5e-7, "-0.00000015", "-0.00000015", "-1.5e-7"},
        {1.8446744073709552e19, "18446744073709552000", "18446744073709552000.0", "1.8446744073709552e19"},
        {5e-324, nullptr, nullptr, "5e-324"},
        {kNaN, "NaN", "NaN", "null"},
        {kInf, "inf", "inf", "null"},
        {-kInf, "-inf", "-inf", "null"},
    };
    for (const NumberCase& c : table) {
        if (c.plain) {
            EXPECT_EQ(plain_number(c.value), c.plain);
        }
        if (c.point) {
            EXPECT_EQ(point_number(c.value), c.point);
        }
        EXPECT_EQ(json_number(c.value), c.json);
    }
}

TEST(TextForms, EveryFormReadsBackToTheSameDouble) {
    // The standard fixes this engine's output, so the constant seed gives the same bit patterns on
    // every run and a failure can be repeated.
    std::mt19937_64 bits(20260910);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::bit_cast<double>(bits());
        // NaN and the infinities have no number to read back; the JSON form writes them as null.
        if (!std::isfinite(v)) continue;
        for (const std::string& s : {plain_number(v), point_number(v), json_number(v)}) {
            double back = 0;
            const auto r = std::from_chars(s.data(), s.data() + s.size(), back);
            ASSERT_EQ(r.ec, std::errc()) << s;
            // from_chars stops at the first character it cannot use and still reports success, so
            // the end pointer has to be checked too.
            ASSERT_EQ(r.ptr, s.data() + s.size()) << s;
            // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << s;
        }
    }
}

TEST(TextForms, SinglePrecisionKeepsItsOwnShortestDigits) {
    EXPECT_EQ(plain_number_f32(0.1f), "0.1");
    // Widening keeps the float's exact value, slightly above 0.1, and a double needs 17 digits to
    // name it.
    EXPECT_EQ(plain_number(static_cast<double>(0.1f)), "0.10000000149011612");
    EXPECT_EQ(plain_number_f32(150.0f), "150");
    EXPECT_EQ(plain_number_f32(-1.0f), "-1");
    EXPECT_EQ(plain_number_f32(100.5f), "100.5");
    EXPECT_EQ(plain_number_f32(std::numeric_limits<float>::quiet_NaN()), "NaN");
}

TEST(TextForms, NumberLists) {
    const std::vector<double> axis{0, 30, 30};
    EXPECT_EQ(number_list(axis), "[0.0, 30.0, 30.0]");
    EXPECT_EQ(number_list({}), "[]");
    const std::vector<double> one{0.5};
    EXPECT_EQ(number_list(one), "[0.5]");
}

TEST(TextForms, QuotedTexts) {
    const std::pair<std::string, const char*> table[] = {
        {"gfs", R"("gfs")"},
        {R"(a"b\c)", R"("a\"b\\c")"},
        {"tab\there\r\n", R"("tab\there\r\n")"},
        {std::string("nul\0end", 7), R"("nul\0end")"},
        {"\x1b[0m", R"("\u{1b}[0m")"},
        {"\x7f", R"("\u{7f}")"},
        {"caf\xC3\xA9 \xE2\x86\x92", "\"caf\xC3\xA9 \xE2\x86\x92\""},
        {"zero\xE2\x80\x8Bwidth", R"("zero\u{200b}width")"},
        {"\xC2\xA0", R"("\u{a0}")"},
        {"bad\xFFutf8", R"("bad\xffutf8")"},
        {"e\xCC\x81", R"("e\u{301}")"},  // a combining acute accent
        {"\xE2\x83\x9D", R"("\u{20dd}")"},  // an enclosing circle
        {"\xF3\xA0\x84\x80x", R"("\u{e0100}x")"},  // a variation selector
        {"\xE0\xA4\x95", "\"\xE0\xA4\x95\""},  // a Devanagari letter stands as it is
        {"", R"("")"},
    };
    for (const auto& [text, expected] : table) EXPECT_EQ(quoted_literal(text), expected);
}

}  // namespace
}  // namespace mrv
