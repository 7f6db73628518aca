/*
 * Checks which forecast hours each model offers for a given cycle hour. The table goes through the
 * model's record, as other callers of lead_hours would, and compares whole lists; the spot checks
 * call the per-model functions directly and look at sizes, ends and the place where the step
 * changes.
 */
#include "fetch/lead_hours.hpp"

#include <gtest/gtest.h>
#include "fetch/fetch_cases.hpp"

namespace mrv::fetch {
namespace {

using testing_support::every;

// Appends without sorting or removing repeats, so b has to start after the end of a for the result
// to be a valid expected list.
LeadList joined(LeadList a, const LeadList& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct LeadCase {
    std::string model;
    std::uint32_t cycle_hour;
    LeadList want;
};

class LeadHours : public testing::TestWithParam<LeadCase> {};

TEST_P(LeadHours, OfTheModelsRecord) {
    const Model* m = model_by_id(GetParam().model);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->lead_hours(GetParam().cycle_hour), GetParam().want);
}

// The cycle hour decides the length of the run: ecmwf-ifs reaches 360 at 00 and 12 but stops at
// 144 at 06 and 18, and icon-eu stops at 30 for cycles such as 03 and 21.
INSTANTIATE_TEST_SUITE_P(
    Runs, LeadHours,
    testing::Values(LeadCase{"gfs", 0, every(0, 384, 3)}, LeadCase{"gfs", 6, every(0, 384, 3)},
                    LeadCase{"gfs", 18, every(0, 384, 3)},
                    LeadCase{"ecmwf-ifs", 0, joined(every(0, 144, 3), every(150, 360, 6))},
                    LeadCase{"ecmwf-ifs", 12, joined(every(0, 144, 3), every(150, 360, 6))},
                    LeadCase{"ecmwf-ifs", 6, every(0, 144, 3)}, LeadCase{"ecmwf-ifs", 18, every(0, 144, 3)},
                    LeadCase{"ecmwf-aifs", 6, every(0, 360, 6)}, LeadCase{"aigfs", 12, every(0, 384, 6)},
                    LeadCase{"gdps", 12, every(0, 240, 3)},
                    LeadCase{"icon-eu", 0, joined(every(0, 78, 1), every(81, 120, 3))},
                    LeadCase{"icon-eu", 18, joined(every(0, 78, 1), every(81, 120, 3))},
                    LeadCase{"icon-eu", 3, every(0, 30, 1)}, LeadCase{"icon-eu", 21, every(0, 30, 1)}));

TEST(LeadHours, SpotValues) {
    // 384 / 3 + 1 = 129, as both ends count.
    EXPECT_EQ(gfs_lead_hours(0).size(), 129u);
    const LeadList ifs = ecmwf_ifs_lead_hours(12);
    EXPECT_EQ(ifs.back(), 360u);
    // The binary search needs a sorted list. It finds the first lead after 144, where the step
    // grows from 3 to 6 hours.
    const auto after = std::upper_bound(ifs.begin(), ifs.end(), 144u);
    ASSERT_NE(after, ifs.end());
    EXPECT_EQ(*after, 150u);
    EXPECT_EQ(ecmwf_ifs_lead_hours(6).back(), 144u);
    // 0 to 78 hourly gives 79 leads, and 81 to 120 by 3 gives (120 - 81) / 3 + 1 = 14.
    EXPECT_EQ(icon_eu_lead_hours(6).size(), 79u + 14u);
}

}  // namespace
}  // namespace mrv::fetch
