/*
 * Checks twa_list, twa_range and twa_column two ways: against small tables of answers worked out
 * by hand, and against plain_list, a slow, direct build of the same list. The tables compare
 * within 1e-9. The tests built on plain_list compare the bits of each double, so the order of
 * operations in plain_list is part of what is being tested. The output and scratch vectors are
 * reused from call to call, so leftovers from an earlier call would show up as a wrong size or
 * value.
 */
#include "search/internal/twa_list.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "base/total_order.hpp"

namespace mrv::search {
namespace {

// The step must be above zero, or the loop never ends. The 1e-9 keeps the last value when repeated
// adding overshoots a little.
std::vector<double> range_of(double from, double to, double step) {
    std::vector<double> out;
    for (double v = from; v <= to + 1e-9; v += step) out.push_back(v);
    return out;
}

// Nothing is sorted or merged here: the parts must come in ascending order without shared values,
// because the results are compared index by index.
std::vector<double> joined(std::initializer_list<std::vector<double>> parts) {
    std::vector<double> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

SearchSettings twa_settings(double twa_step, double fine_step, double fine_span, bool whole) {
    SearchSettings s;
    s.twa_step = twa_step;
    s.fine_step = fine_step;
    s.fine_span = fine_span;
    s.whole_degrees = whole;
    return s;
}

TEST(TwaList, ListsByTable) {
    struct Case {
        const char* name;
        TwaRange range;
        double current;
        SearchSettings settings;
        std::vector<double> want;
    };
    // The rounding row, traced: the coarse sweep gives 40, the upper end 50, the fine sweeps at
    // the ends 40 and 49.5, and the one around 44.5 gives 44 and 45. Rounding turns 49.5 into 50,
    // and thinning leaves 40, 44, 45, 50.
    const std::vector<Case> cases = {
        {"coarse every 5, fine at both ends and around |-92|",
         {40, 150},
         -92,
         twa_settings(5, 1, 5, true),
         joined({range_of(40, 45, 1), range_of(50, 85, 5), range_of(87, 97, 1), range_of(100, 140, 5),
                 range_of(145, 150, 1)})},
        {"fine values outside the range are left out",
         {40, 150},
         38,
         twa_settings(5, 1, 5, true),
         joined({range_of(40, 45, 1), range_of(50, 140, 5), range_of(145, 150, 1)})},
        {"a value closer than 0.05 to the one before is dropped",
         {40, 150.03},
         90,
         twa_settings(10, 20, 0, false),
         joined({range_of(40, 150, 10)})},
        {"fractional ends without whole degrees",
         {40.3, 52.2},
         0,
         twa_settings(5, 2, 2, false),
         {40.3, 42.3, 45.3, 50.2, 50.3, 52.2}},
        {"whole degrees round every value, halves away from zero",
         {40, 50},
         44.5,
         twa_settings(20, 1, 0.5, true),
         {40, 44, 45, 50}},
        {"a one-angle range", {90, 90}, 0, twa_settings(5, 1, 5, true), {90}},
        {"an empty range", {100, 90}, 95, twa_settings(5, 1, 5, true), {}},
    };
    std::vector<double> got;
    for (const Case& c : cases) {
        twa_list(c.range, c.current, c.settings, got);
        // Must stop the test on a mismatch, since the next loop indexes want by the size of got.
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-9) << c.name << " at " << i;
        for (std::size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i] - got[i - 1], 0.05) << c.name;
    }
}

// The list the search sails is the plain one: every value of the four sweeps, rounded, in the
// total order by a stable sort, then thinned. Over many ranges, steps and angles sailed now
// (whole degrees or not, fine steps that are odd fractions, a zero or negative step, a fine
// sweep reaching below zero) the list is that one to the bit.
std::vector<double> plain_list(const TwaRange& r, double current, const SearchSettings& s) {
    std::vector<double> all;
    // Written as a negation so that a NaN end gives an empty list too.
    if (!(r.lo <= r.hi)) return all;
    // A coarse sweep ignores until and stops just short of r.hi; a fine one runs through until and
    // keeps only values inside the range.
    const auto sweep = [&](double from, double until, double step, bool coarse) {
        for (std::size_t k = 0;; ++k) {
            // Multiplying rather than adding up the step keeps rounding errors from piling up,
            // which would change the bits compared later.
            const double v = from + double(k) * step;
            // Both tests are negated so that a NaN ends the sweep at once: a NaN current angle
            // adds nothing.
            if (coarse ? !(v < r.hi - 1e-9) : !(v <= until)) break;
            if (coarse || (r.lo <= v && v <= r.hi)) all.push_back(v);
            // A zero or negative step gives at most the starting value instead of looping forever.
            if (!(step > 0)) break;
        }
    };
    sweep(r.lo, 0, s.twa_step, true);
    // The coarse sweep never reaches the upper end, so it is added here. For a range with lo equal
    // to hi, that sweep adds nothing at all.
    all.push_back(r.hi);
    sweep(r.lo, r.lo + s.fine_span + 1e-9, s.fine_step, false);
    sweep(r.hi - s.fine_span, r.hi + 1e-9, s.fine_step, false);
    // The side of the wind is dropped: -92 with a span of 5 sweeps 87 to 97.
    const double now = std::fabs(current);
    sweep(now - s.fine_span, now + s.fine_span + 1e-9, s.fine_step, false);
    if (s.whole_degrees) {
        // Rounding follows the range check, so a lower end of 40.3 becomes 40, just outside the
        // range. It must precede the thinning, which then removes the duplicates it makes.
        for (double& v : all) v = std::round(v);
    }
    // Under a plain < the two zeros would tie. Thinning keeps whichever comes first, so this order
    // decides which zero's bits survive.
    std::stable_sort(all.begin(), all.end(),
                     [](double a, double b) { return total_order_key(a) < total_order_key(b); });
    std::vector<double> out;
    for (double v : all) {
        // Measured from the last value kept, not the last one seen: of 0, 0.03 and 0.06, only 0.03
        // goes.
        if (!out.empty() && std::fabs(v - out.back()) < 0.05) continue;
        out.push_back(v);
    }
    return out;
}

TEST(TwaList, IsThePlainSortedListToTheBit) {
    // A fixed seed, so that a failing index can be run again.
    std::mt19937_64 random(50);
    std::uniform_real_distribution<double> angle(-5, 185);
    const double steps[] = {5, 2.5, 7.3, 0.7, 0, -1};
    const double fines[] = {1, 0.3, 1.7, 0, -2};
    const double spans[] = {5, 0, 12.5, 0.4};
    std::vector<double> got;
    std::vector<double> scratch;
    for (int i = 0; i < 4000; ++i) {
        const double a = angle(random);
        const double b = angle(random);
        // Every seventh range is a single angle.
        const TwaRange r{std::min(a, b), i % 7 == 0 ? std::min(a, b) : std::max(a, b)};
        const double current = i % 11 == 0 ? std::nan("") : angle(random) * (i % 2 == 0 ? 1 : -1);
        // The three divisors walk through all 120 combinations before repeating: i = 37 takes step
        // 2.5, fine step 0.3 and span 0. Reordering steps also changes which of them run with
        // whole degrees, as that depends on i % 3.
        SearchSettings s = twa_settings(steps[i % 6], fines[(i / 6) % 5], spans[(i / 30) % 4], i % 3 != 0);
        twa_list(r, current, s, got, scratch);
        const std::vector<double> want = plain_list(r, current, s);
        ASSERT_EQ(got.size(), want.size()) << i;
        for (std::size_t k = 0; k < got.size(); ++k) {
            // Comparing bits tells -0 from 0, which == does not.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(want[k])) << i << " at " << k;
        }
    }
}

// Whole degrees round halves away from zero and keep the sign of a zero, as the library's
// round does: ranges whose every value is a half, or just below one, on either side of zero.
TEST(TwaList, RoundsHalvesAndZerosAsTheLibrary) {
    struct Case {
        TwaRange range;
        double step;
    };
    // The third row catches rounding done as floor(v + 0.5): 0.49999999999999994 + 0.5 is already
    // 1 in a double, while std::round gives 0.
    const Case cases[] = {
        {{-3.5, 3.5}, 0.5},
        {{-2.25, 2.25}, 0.25},
        {{-0.49999999999999994, 0.49999999999999994}, 0.49999999999999994},
        {{178.5, 180}, 0.5},
    };
    std::vector<double> got;
    std::vector<double> scratch;
    for (const Case& c : cases) {
        // With a span of 0 each fine sweep yields at most its first value, so the coarse sweep
        // supplies the rest.
        const SearchSettings s = twa_settings(c.step, c.step, 0, true);
        twa_list(c.range, 0, s, got, scratch);
        const std::vector<double> want = plain_list(c.range, 0, s);
        ASSERT_EQ(got.size(), want.size()) << c.range.lo;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(want[k]))
                << c.range.lo << " at " << k;
        }
    }
}

TEST(TwaList, RangeFromTheBestVmgAngles) {
    struct Case {
        float up, down;
        bool whole;
        double lo, hi;
    };
    // Whole degrees round inwards, 37.4 up to 38 and 151.6 down to 151, so the range never grows
    // past the best angles.
    const std::vector<Case> cases = {
        {37.4f, 151.6f, true, 38, 151},
        {0.4f, 151.6f, true, 1, 151},  // below fineStep: fineStep
        {0.4f, 190.0f, false, 1, 180},
        {std::numeric_limits<float>::quiet_NaN(), 150, false, std::nan(""), 150},
    };
    for (const Case& c : cases) {
        SearchSettings s;
        s.whole_degrees = c.whole;
        const TwaRange r = twa_range(c.up, c.down, s);
        // NaN equals nothing, itself included, so an expected NaN needs its own check.
        if (std::isnan(c.lo)) {
            EXPECT_TRUE(std::isnan(r.lo));
        } else {
            EXPECT_DOUBLE_EQ(r.lo, c.lo) << c.up;
        }
        EXPECT_DOUBLE_EQ(r.hi, c.hi) << c.down;
    }
}

TEST(TwaList, ColumnOfAWindSpeed) {
    struct Case {
        double tws;
        std::size_t column;
    };
    // Columns are tenths, rounded to the nearest: 12.36 gives 124. Speeds past the table stay in
    // column 700; negative ones and NaN land in column 0.
    const std::vector<Case> cases = {
        {12.34, 123}, {12.36, 124}, {0, 0}, {-3, 0}, {69.96, 700}, {100, 700}, {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(twa_column(c.tws), c.column) << c.tws;
}

}  // namespace
}  // namespace mrv::search
