/*
 * Checks the parser for lead plans such as "0-120/1,123-384/3", where commas separate items and an
 * item is a lead or a range with an optional step. Accepted texts must give a sorted list without
 * repeats, refused texts an exact error that names the item at fault. The remaining tests cover
 * the limit on the number of leads in one plan.
 */
#include "fetch/lead_list.hpp"

#include <limits>

#include <gtest/gtest.h>
#include "fetch/fetch_cases.hpp"

namespace mrv::fetch {
namespace {

using testing_support::every;

TEST(ParseLeads, DefaultGfsPlan) {
    auto got = parse_leads("0-120/1,123-384/3");
    ASSERT_TRUE(got) << got.error().chain();
    LeadList want = every(0, 120, 1);
    const LeadList tail = every(123, 384, 3);
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(*got, want);
    // 121 hourly leads from 0 to 120, then (384 - 123) / 3 + 1 = 88 more.
    EXPECT_EQ(got->size(), 209u);
}

struct LeadsCase {
    std::string text;
    LeadList want;
};

class ParseLeadsAccepts : public testing::TestWithParam<LeadsCase> {};

TEST_P(ParseLeadsAccepts, SortedWithoutRepeats) {
    auto got = parse_leads(GetParam().text);
    ASSERT_TRUE(got) << got.error().chain();
    EXPECT_EQ(*got, GetParam().want);
}

// The largest lead that the type can hold, used to test ranges that end right at the limit.
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// In "6,0-12/6" the lead 6 is named twice and kept once. A range need not end on a step: "0-10/4"
// stops at 8. In the last case 4294967294 + 4 would wrap around to 2 in 32 bits, so the loop has
// to end before that addition counts as a lead. Blank items are skipped, and Unicode spaces are
// trimmed like plain ones.
INSTANTIATE_TEST_SUITE_P(Texts, ParseLeadsAccepts,
                         testing::Values(LeadsCase{"6,0-12/6", {0, 6, 12}}, LeadsCase{"0-10/4", {0, 4, 8}},
                                         LeadsCase{" 5 / 2 ", {5}}, LeadsCase{"12, ,3,,3", {3, 12}},
                                         LeadsCase{"7-7", {7}}, LeadsCase{"+3-+6/+3", {3, 6}},
                                         LeadsCase{"0 - 2", {0, 1, 2}}, LeadsCase{"\u00a01\u2003,\u30002", {1, 2}},
                                         // The step past the last lead must not wrap around to small leads.
                                         LeadsCase{"0-4294967295/4294967295", {0, kMax}},
                                         LeadsCase{"4294967290-4294967295/4", {4294967290u, 4294967294u}}));

using testing_support::RefusalCase;

class ParseLeadsRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(ParseLeadsRefuses, WithItsMessage) {
    auto got = parse_leads(GetParam().text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().chain(), GetParam().chain);
}

// An item is split at its first dash. That is why "-5" complains about an empty text, the part
// before the dash, and "0-5-10" about "5-10". A step of 0 is refused even for a single lead, where
// it would have no effect.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseLeadsRefuses,
    testing::Values(RefusalCase{"", "no leads given"}, RefusalCase{" , ,\t,", "no leads given"},
                    RefusalCase{"0-3, 12-6 ", "empty lead range 12-6"},
                    RefusalCase{"0-12/0", "step must be positive in 0-12/0"},
                    RefusalCase{"5/0", "step must be positive in 5/0"},
                    RefusalCase{"0-12/x", "bad step in 0-12/x: invalid digit in x"},
                    RefusalCase{"0-12/", "bad step in 0-12/: cannot parse an integer from an empty text"},
                    RefusalCase{"abc", "bad lead abc: invalid digit in abc"},
                    RefusalCase{"4294967296", "bad lead 4294967296: 4294967296 is too large (at most 4294967295)"},
                    RefusalCase{"0-x", "bad lead in 0-x: invalid digit in x"},
                    RefusalCase{"0-5-10", "bad lead in 0-5-10: invalid digit in 5-10"},
                    RefusalCase{"-5", "bad lead in -5: cannot parse an integer from an empty text"},
                    RefusalCase{"1.5", "bad lead 1.5: invalid digit in 1.5"},
                    // The step is read before the range.
                    RefusalCase{"x-y/0", "step must be positive in x-y/0"},
                    // The first failing item ends the parse, even when a later item is fine.
                    RefusalCase{"0-6, 9-3, 1", "empty lead range 9-3"}));

TEST(ParseLeads, RefusesPlansBeyondTheBound) {
    auto got = parse_leads("0-4000000000");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().chain(), "too many leads in 0-4000000000 (at most 10000 in all)");

    // The bound counts every item together.
    auto split = parse_leads("0-5999,10000-15999");
    // Each range holds 6000 leads: the first fits, the second would bring the sum to 12000, and
    // the error names the second.
    ASSERT_FALSE(split);
    EXPECT_EQ(split.error().chain(), "too many leads in 10000-15999 (at most 10000 in all)");

    // 0 to 9999 is exactly 10000 leads, so the bound itself is still allowed.
    auto at_bound = parse_leads("0-9999");
    ASSERT_TRUE(at_bound);
    EXPECT_EQ(at_bound->size(), kMaxPlannedLeads);
}

}  // namespace
}  // namespace mrv::fetch
