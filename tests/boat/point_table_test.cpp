/*
 * Builds tables of (x, y) points, from number pairs or from an object whose keys are numbers
 * written as text, and checks both the refusals and the values read between the points.
 * point_table refuses an empty list, then numbers that are not finite, then a shared abscissa, and
 * sorts what it accepts. Object tables meet the same refusals once their keys are parsed. Polar id
 * keys take a stricter path that knows whole numbers only. Messages are compared in full, so their
 * wording and number format are fixed here too.
 */
#include "boat/point_table.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include "support/non_finite.hpp"

namespace mrv::boat {
namespace {

using mrv::test_support::kInf;
using mrv::test_support::kNaN;

// The three segments rise by 0.02, 0.03 and 0.05 per unit, so a lookup that picks the wrong
// segment gives a visibly different value.
PointTable winds() { return point_table({{0, 1}, {10, 1.2}, {20, 1.5}, {30, 2}}).value(); }

struct TableRefusal {
    std::vector<TablePoint> points;
    std::string message;
};

// The shared-abscissa message lists the points sorted, equal abscissas in their given order: (10,
// 1) stays ahead of (10, 3). 0.0 and -0.0 compare equal and so count as shared, yet each prints
// with its own sign. Large and tiny numbers are written out without an exponent.
TEST(PointTable, RefusesInTheGivenOrder) {
    const std::vector<TableRefusal> cases = {
        {{}, "a table needs at least one point"},
        {{{0, 1}, {10, kInf}}, "a table point is not a finite number: [(0.0, 1.0), (10.0, inf)]"},
        {{{kNaN, 1}}, "a table point is not a finite number: [(NaN, 1.0)]"},
        {{{-kInf, 1}, {2, 2}}, "a table point is not a finite number: [(-inf, 1.0), (2.0, 2.0)]"},
        // Not finite is checked before the shared abscissa, and lists the points as given.
        {{{5, 1}, {5, kNaN}}, "a table point is not a finite number: [(5.0, 1.0), (5.0, NaN)]"},
        {{{10, 1}, {0.5, 2}, {10, 3}},
         "two points of a table share an abscissa: [(0.5, 2.0), (10.0, 1.0), (10.0, 3.0)]"},
        {{{0, 0}, {-0.0, 1}}, "two points of a table share an abscissa: [(0.0, 0.0), (-0.0, 1.0)]"},
        {{{1e20, 0}, {1e20, 1e-7}},
         "two points of a table share an abscissa: [(100000000000000000000.0, 0.0), (100000000000000000000.0, "
         "0.0000001)]"},
    };
    for (const auto& c : cases) {
        auto t = point_table(c.points);
        // Ends the test on an accepted table, since the next line reads an error that only a
        // refusal holds.
        ASSERT_FALSE(t) << c.message;
        EXPECT_EQ(t.error().chain(), c.message);
    }
}

TEST(PointTable, SortsByAbscissa) {
    auto t = point_table({{20, 1.5}, {0, 1}, {-3.25, 7}});
    ASSERT_TRUE(t);
    const std::vector<TablePoint> want = {{-3.25, 7}, {0, 1}, {20, 1.5}};
    EXPECT_EQ(std::vector<TablePoint>(t->points().begin(), t->points().end()), want);
}

// Linear between neighbours: 15 is halfway from 10 to 20, so 1.2 + 0.5 * 0.3 = 1.35. Beyond either
// end the end value holds (-3 gives 1, 35 gives 2), and a table of one point gives its value
// everywhere.
TEST(PointTable, ValueAt) {
    const auto w = winds();
    const auto one = point_table({{4, 0.75}}).value();
    struct Case {
        const PointTable* table;
        double x;
        double y;
    };
    const std::vector<Case> cases = {
        {&w, 15, 1.35}, {&w, 35, 2},  {&w, -3, 1},    {&w, 0, 1},         {&w, 10, 1.2},   {&w, 20, 1.5},
        {&w, 30, 2},    {&w, 5, 1.1}, {&w, 29, 1.95}, {&one, -1e9, 0.75}, {&one, 4, 0.75}, {&one, 1e9, 0.75},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(value_at(*c.table, c.x), c.y) << "x=" << c.x;
}

// Blanks around a key are dropped, Unicode ones included. Too large a number becomes infinity and
// too small a one 0; table_keys lets the infinity through, and it is refused only when a table is
// made of it. With digits all zero, even a huge exponent gives 0.
TEST(PointTable, DecimalKeys) {
    struct Case {
        std::string key;
        double x;
    };
    const std::vector<Case> cases = {
        {" 10 ", 10},
        {"+10", 10},
        {"1e1", 10},
        {"\t10\n", 10},
        {"\u00a010\u3000", 10},
        {"\u2028-2.5\u205f", -2.5},
        {"1.", 1},
        {".5", 0.5},
        {"-0", -0.0},
        {"1E+1", 10},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e-400", 0},
        {"0.0001e-99999999999", 0},
        {"5e-324", 5e-324},
        {"0.000e99999999999", 0},
    };
    for (const auto& c : cases) {
        auto points = table_keys({{c.key, 3}});
        // The text after << is built only when the assertion fails, so error() is not asked of an
        // accepted result.
        ASSERT_TRUE(points) << c.key << ": " << points.error().chain();
        ASSERT_EQ(points->size(), 1u);
        // Exact on purpose: 5e-324 is the double next to 0, and a comparison with a few units of
        // tolerance would take the two as equal.
        EXPECT_EQ((*points)[0].first, c.x) << c.key;
        EXPECT_EQ((*points)[0].second, 3);
    }
}

// "inf" and "NaN" parse as numbers, so they fail as points and not as keys. A bad key is quoted
// untrimmed and with escapes, although a blank one is reported as empty.
TEST(PointTable, FromObject) {
    struct Case {
        NumberKeyedObject object;
        std::string message;  // empty when accepted
    };
    const std::vector<Case> cases = {
        {{}, "a table needs at least one point"},
        {{{" 10 ", 1}, {"1e1", 2}}, "two points of a table share an abscissa: [(10.0, 1.0), (10.0, 2.0)]"},
        {{{"+10", 1}, {"0", 2}}, ""},
        {{{"inf", 1}}, "a table point is not a finite number: [(inf, 1.0)]"},
        {{{"NaN", 1}}, "a table point is not a finite number: [(NaN, 1.0)]"},
        {{{"-Infinity", 1}}, "a table point is not a finite number: [(-inf, 1.0)]"},
        {{{"ten", 1}}, "table key \"ten\" is not a number: invalid float literal"},
        {{{"", 1}}, "table key \"\" is not a number: cannot parse float from empty string"},
        {{{" ", 1}}, "table key \" \" is not a number: cannot parse float from empty string"},
        {{{"a\"b\\\n", 1}}, "table key \"a\\\"b\\\\\\n\" is not a number: invalid float literal"},
        {{{"\x01", 1}}, "table key \"\\u{1}\" is not a number: invalid float literal"},
        {{{"0x10", 1}}, "table key \"0x10\" is not a number: invalid float literal"},
        {{{"nan(1)", 1}}, "table key \"nan(1)\" is not a number: invalid float literal"},
        {{{"1e", 1}}, "table key \"1e\" is not a number: invalid float literal"},
        {{{"+-1", 1}}, "table key \"+-1\" is not a number: invalid float literal"},
        {{{"1 0", 1}}, "table key \"1 0\" is not a number: invalid float literal"},
        // The first failing key, in key-text order, is the one reported.
        {{{"b", 1}, {"a", 2}}, "table key \"a\" is not a number: invalid float literal"},
    };
    for (const auto& c : cases) {
        auto t = point_table_from_object(c.object);
        if (c.message.empty()) {
            ASSERT_TRUE(t) << t.error().chain();
            // The points are (0, 2) and (10, 1), so the middle is 2 - 0.5 = 1.5.
            EXPECT_DOUBLE_EQ(value_at(*t, 5), 1.5);
        } else {
            ASSERT_FALSE(t) << c.message;
            EXPECT_EQ(t.error().chain(), c.message);
        }
    }
}

// Ids are unsigned 32-bit: 4294967295 passes and 4294967296 is too large. Two keys for one id are
// not refused here, unlike two equal abscissas in a table.
TEST(PointTable, PolarIdKeys) {
    struct Case {
        NumberKeyedObject object;
        PolarIdCoefficients want;
        std::string message;  // empty when accepted
    };
    const std::vector<Case> cases = {
        {{{" 7 ", 1.5}}, {{7, 1.5}}, ""},
        {{{"+7", 1.5}}, {{7, 1.5}}, ""},
        {{{"\u00a07\u2003", 1.5}}, {{7, 1.5}}, ""},
        {{{"4294967295", 2}, {"0", 3}}, {{0, 3}, {4294967295u, 2}}, ""},
        // "04" sorts before "4": the key sorting last gives the value.
        {{{"4", 1}, {"04", 2}}, {{4, 1}}, ""},
        {{{"-7", 1}}, {}, "boatCoefficientByPolarId key \"-7\" is not a polar id: invalid digit found in string"},
        {{{"7.0", 1}}, {}, "boatCoefficientByPolarId key \"7.0\" is not a polar id: invalid digit found in string"},
        {{{"+", 1}}, {}, "boatCoefficientByPolarId key \"+\" is not a polar id: invalid digit found in string"},
        {{{"", 1}}, {}, "boatCoefficientByPolarId key \"\" is not a polar id: cannot parse integer from empty string"},
        {{{"4294967296", 1}},
         {},
         "boatCoefficientByPolarId key \"4294967296\" is not a polar id: number too large to fit in target type"},
        {{{"99999999999999999999999", 1}},
         {},
         "boatCoefficientByPolarId key \"99999999999999999999999\" is not a polar id: number too large to fit in "
         "target type"},
    };
    for (const auto& c : cases) {
        auto m = table_keys_polar_id(c.object);
        if (c.message.empty()) {
            ASSERT_TRUE(m) << m.error().chain();
            // Compares the whole map, so a lost or an extra id fails as well.
            EXPECT_EQ(*m, c.want);
        } else {
            ASSERT_FALSE(m) << c.message;
            EXPECT_EQ(m.error().chain(), c.message);
        }
    }
}

}  // namespace
}  // namespace mrv::boat
