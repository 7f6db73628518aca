/*
 * Tests the settings of a search as a value: the defaults, and the operations with_steps,
 * with_max_sectors and refined, which return a changed copy. Only with_steps can fail, so its
 * result is checked before use. Several tests set the fields an operation may change back to their
 * defaults and then compare the whole object, so a field altered by mistake shows without being
 * listed.
 */
#include "search/search_settings.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include "support/non_finite.hpp"

namespace mrv::search {
namespace {

using mrv::test_support::kInf;
using mrv::test_support::kNaN;

// The common end of the step refusals; each case puts the offending number in front. It is a
// std::string because two plain literals could not be joined with +.
const std::string kNotAStep = " minutes is not a step (1 to 60 minutes dividing an hour, or 2, 3, 4, 6, 8 or 12 hours)";

// Written out as numbers on purpose: the scaling tests below work their expected values out from
// these, so a changed default means new figures there too.
TEST(SearchSettings, Defaults) {
    const auto s = SearchSettings::defaults();
    EXPECT_EQ(s.lat_min, std::nullopt);
    EXPECT_EQ(s.lat_max, std::nullopt);
    // Ends and steps are in seconds: 10 minute steps up to 6 hours, 20 minute steps up to 24
    // hours, then hourly steps without an end.
    EXPECT_EQ(s.steps, (std::vector<StepTier>{{21'600, 600}, {86'400, 1'200}, {kInf, 3'600}}));
    EXPECT_EQ(s.first_step, 600);
    EXPECT_EQ(s.twa_step, 5);
    EXPECT_EQ(s.fine_step, 1);
    EXPECT_EQ(s.fine_span, 5);
    EXPECT_EQ(s.sectors, 1'440u);
    EXPECT_EQ(s.sector_growth, 40u);
    EXPECT_EQ(s.max_sectors, 6'000u);
    EXPECT_EQ(s.sector_step, 600);
    EXPECT_EQ(s.labels, 1u);
    EXPECT_EQ(s.tolerance, 1.0);
    EXPECT_EQ(s.fan, 110);
    EXPECT_EQ(s.box_margin, 20);
    EXPECT_EQ(s.substep, 3'600);
    EXPECT_EQ(s.order_cost, 0.05);
    EXPECT_EQ(s.pass_grace, 14'400);
    EXPECT_EQ(s.reach_grace, 86'400);
    EXPECT_EQ(s.mark_step, 300);
    EXPECT_EQ(s.mark_hold, 3'600);
    EXPECT_TRUE(s.tack_key);
    EXPECT_TRUE(s.sail_by_table);
    EXPECT_FALSE(s.sail_table_flag);
    EXPECT_TRUE(s.midpoint);
    EXPECT_TRUE(s.whole_degrees);
    EXPECT_TRUE(s.finish_distance);
    EXPECT_TRUE(s.course);
}

// A requested tier gives its end in hours and its step in minutes, while the stored tier holds
// both in seconds. An end of 2.5 with a step of 720 becomes 9000 and 43200. A missing end becomes
// infinity, and the last tier may also have a finite one.
TEST(SearchSettings, WithStepsAccepts) {
    struct Case {
        const char* name;
        std::vector<RequestedTier> tiers;
        std::vector<StepTier> want;
    };
    const std::vector<Case> cases = {
        {"one open tier", {{std::nullopt, 5}}, {{kInf, 300}}},
        {"the default schedule",
         {{6, 10}, {24, 20}, {std::nullopt, 60}},
         {{21'600, 600}, {86'400, 1'200}, {kInf, 3'600}}},
        {"last tier with an end", {{1, 1}, {2.5, 720}}, {{3'600, 60}, {9'000, 43'200}}},
        {"fractional end", {{0.001, 2}}, {{3.6, 120}}},
        {"eight tiers",
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 10}, {std::nullopt, 12}},
         {{3'600, 60},
          {7'200, 120},
          {10'800, 180},
          {14'400, 240},
          {18'000, 300},
          {21'600, 360},
          {25'200, 600},
          {kInf, 720}}},
    };
    for (const auto& c : cases) {
        auto s = SearchSettings::defaults().with_steps(c.tiers);
        ASSERT_TRUE(s) << c.name << ": " << s.error().chain();
        EXPECT_EQ(s->steps, c.want) << c.name;
        // With the steps put back, the copy must equal the defaults again.
        auto rest = *s;
        rest.steps = SearchSettings::defaults().steps;
        EXPECT_EQ(rest, SearchSettings::defaults()) << c.name << ": other fields are copied";
    }
}

TEST(SearchSettings, EveryAllowedStepIsAccepted) {
    // The twelve whole divisors of 60, then 2, 3, 4, 6, 8 and 12 hours in minutes. Those hour
    // counts divide a day, but 24 hours itself is refused below.
    for (double m : {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60, 120, 180, 240, 360, 480, 720}) {
        auto s = SearchSettings::defaults().with_steps(std::vector<RequestedTier>{{std::nullopt, m}});
        ASSERT_TRUE(s) << m;
        // Exact comparison is fine, as whole minutes times 60 have no rounding in a double.
        EXPECT_EQ(s->steps[0].step, m * 60);
    }
}

// The cases also fix the order of the checks: the number of tiers first, then tier by tier, the
// step before the end.
TEST(SearchSettings, WithStepsRefuses) {
    struct Case {
        const char* name;
        std::vector<RequestedTier> tiers;
        std::string message;
    };
    // Each of the nine is wrong in its step, and their ends do not increase either, so getting the
    // message about the count proves that it is checked first.
    const std::vector<RequestedTier> nine(9, RequestedTier{1e9, 7});
    // Numbers are printed plainly: 1e21 appears with all its digits, and NaN is spelled "NaN" here
    // while sound_settings writes "nan". The tier {0, 7} is bad in both values and must report the
    // step. A first end has to be above 0, as if the tier before it had ended there.
    const std::vector<Case> cases = {
        {"no tier", {}, "steps: 1 to 8 tiers"},
        {"nine tiers, before any is looked at", nine, "steps: 1 to 8 tiers"},
        {"7 minutes", {{std::nullopt, 7}}, "steps: 7" + kNotAStep},
        {"7.5 minutes", {{std::nullopt, 7.5}}, "steps: 7.5" + kNotAStep},
        {"half a minute", {{std::nullopt, 0.5}}, "steps: 0.5" + kNotAStep},
        {"zero", {{std::nullopt, 0}}, "steps: 0" + kNotAStep},
        {"negative", {{std::nullopt, -5}}, "steps: -5" + kNotAStep},
        {"not a number", {{std::nullopt, kNaN}}, "steps: NaN" + kNotAStep},
        {"infinite", {{std::nullopt, kInf}}, "steps: inf" + kNotAStep},
        {"large, no exponent", {{std::nullopt, 1e21}}, "steps: 1000000000000000000000" + kNotAStep},
        {"24 hours", {{std::nullopt, 1440}}, "steps: 1440" + kNotAStep},
        {"the step before the end", {{0, 7}}, "steps: 7" + kNotAStep},
        {"a later bad step", {{6, 10}, {12, 45}}, "steps: 45" + kNotAStep},
        {"equal ends", {{6, 10}, {6, 20}}, "steps: the tiers' ends must increase (6 h)"},
        {"decreasing ends", {{6, 10}, {5.5, 20}}, "steps: the tiers' ends must increase (5.5 h)"},
        {"end of 0", {{0, 10}}, "steps: the tiers' ends must increase (0 h)"},
        {"negative end", {{-1, 10}}, "steps: the tiers' ends must increase (-1 h)"},
        {"infinite end", {{kInf, 10}}, "steps: the tiers' ends must increase (inf h)"},
        {"NaN end", {{kNaN, 10}}, "steps: the tiers' ends must increase (NaN h)"},
        {"open tier first", {{std::nullopt, 10}, {24, 20}}, "steps: only the last tier may be open-ended"},
        {"open tier in the middle",
         {{6, 10}, {std::nullopt, 20}, {48, 60}},
         "steps: only the last tier may be open-ended"},
        // The first error met ends the operation, in tier order.
        {"open tier before a bad step", {{std::nullopt, 10}, {24, 7}}, "steps: only the last tier may be open-ended"},
    };
    for (const auto& c : cases) {
        auto s = SearchSettings::defaults().with_steps(c.tiers);
        ASSERT_FALSE(s) << c.name;
        EXPECT_EQ(s.error().chain(), c.message) << c.name;
    }
}

// Sectors and growth are scaled by the new maximum over the old one, then rounded. For 9000 the
// factor is 9000 / 6000 = 1.5, which makes 1440 into 2160 and 40 into 60.
TEST(SearchSettings, WithMaxSectors) {
    struct Case {
        std::uint64_t max;
        std::uint64_t sectors, growth;
    };
    // In the row for 75 the factor is 0.0125, so growth comes to 0.5 and rounds up to 1 without
    // needing the lower limit. In the row for 1 the sectors come to 0.24, round to 0 and are
    // raised to 1.
    const std::vector<Case> cases = {
        {6'000, 1'440, 40}, {12'000, 2'880, 80}, {3'000, 720, 20},
        {1'500, 360, 10},   {36, 9, 1},  // 8.64 rounds to 9, 0.24 rounds to 0 and becomes 1
        {9'000, 2'160, 60}, {1, 1, 1},  // sectors at most max, at least 1
        {0, 0, 1},  // at most max wins over at least 1
        {75, 18, 1},  // 18.0
        {6'075, 1'458, 41},  // 40.5 rounds half away from zero
    };
    for (const auto& c : cases) {
        const auto s = SearchSettings::defaults().with_max_sectors(c.max);
        EXPECT_EQ(s.max_sectors, c.max);
        EXPECT_EQ(s.sectors, c.sectors) << c.max;
        EXPECT_EQ(s.sector_growth, c.growth) << c.max;
        // Undoes the three fields the operation may touch, leaving any other change to show in the
        // comparison.
        auto rest = s;
        rest.max_sectors = 6'000;
        rest.sectors = 1'440;
        rest.sector_growth = 40;
        EXPECT_EQ(rest, SearchSettings::defaults());
    }
    EXPECT_EQ(SearchSettings::defaults().with_max_sectors(6'000), SearchSettings::defaults());

    // A max_sectors of 0 counts as 1.
    auto zero = SearchSettings::defaults();
    // Without this rule the factor would be a division by zero. With it the factor is 10 / 1 = 10.
    zero.max_sectors = 0;
    zero.sectors = 3;
    zero.sector_growth = 2;
    const auto scaled = zero.with_max_sectors(10);
    EXPECT_EQ(scaled.sectors, 10u);  // 30, at most 10
    // 2 times 10. The growth is not held to the maximum of 10 as the sectors are.
    EXPECT_EQ(scaled.sector_growth, 20u);
    // The conversion to an integer saturates.
    auto huge = SearchSettings::defaults();
    // An old maximum of 1 makes the factor as large as it can be. As a double, the largest 64-bit
    // value rounds up to 2^64, which no longer fits, so even 1 sector times the factor needs the
    // saturation, and the growth of 1000 far exceeds it.
    huge.max_sectors = 1;
    huge.sectors = 1;
    huge.sector_growth = 1'000;
    const auto saturated = huge.with_max_sectors(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(saturated.sectors, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(saturated.sector_growth, std::numeric_limits<std::uint64_t>::max());
}

// A factor of 2 halves the steps, the angle steps and the substep. The tiers' ends, fine_span and
// mark_step stay as they were.
TEST(SearchSettings, Refined) {
    const auto s = SearchSettings::defaults().refined(2);
    EXPECT_EQ(s.steps, (std::vector<StepTier>{{21'600, 300}, {86'400, 600}, {kInf, 1'800}}));
    EXPECT_EQ(s.first_step, 300);
    EXPECT_EQ(s.twa_step, 2.5);
    EXPECT_EQ(s.fine_step, 0.5);
    EXPECT_EQ(s.fine_span, 5);
    EXPECT_EQ(s.substep, 1'800);
    EXPECT_EQ(s.mark_step, 300);
    auto rest = s;
    rest.steps = SearchSettings::defaults().steps;
    rest.first_step = 600;
    rest.twa_step = 5;
    rest.fine_step = 1;
    rest.substep = 3'600;
    EXPECT_EQ(rest, SearchSettings::defaults());

    // A factor below 1 coarsens instead: 3600 / 0.25 = 14400 and 5 / 0.25 = 20.
    const auto coarse = SearchSettings::defaults().refined(0.25);
    EXPECT_EQ(coarse.steps[2].step, 14'400);
    EXPECT_EQ(coarse.twa_step, 20);
}

TEST(SearchSettings, OperationsLeaveTheirInputAlone) {
    const auto d = SearchSettings::defaults();
    // The operations run on this copy while d stays aside as the reference. The last call asks for
    // a 7 minute step and fails, so the error path is covered as well.
    auto s = d;
    (void)s.refined(4);
    (void)s.with_max_sectors(100);
    (void)s.with_steps(std::vector<RequestedTier>{{std::nullopt, 5}});
    (void)s.with_steps(std::vector<RequestedTier>{{std::nullopt, 7}});
    EXPECT_EQ(s, d);
}

}  // namespace
}  // namespace mrv::search
