// A run's values in shared blocks: an extended run shares its earlier leads with the run it
// extends, and neither changes when the other is written.
#include <gtest/gtest.h>

#include "wind/lead_values.hpp"
#include "wind/run.hpp"

namespace mrv::wind {
namespace {

// A run on a grid of two points, so each lead takes two values. u counts up from first, which
// makes a value's place readable from the value; v and msl are constant.
wind::Run values_run(std::vector<std::uint32_t> leads, std::int16_t first) {
    const std::size_t n = leads.size() * 2;
    std::vector<std::int16_t> u(n), v(n, 7), msl(n, 3);
    for (std::size_t i = 0; i < n; ++i) u[i] = static_cast<std::int16_t>(first + static_cast<std::int16_t>(i));
    auto run = check_leads(UtcTime{}, LatLonGrid{2, 1, 0, 0, 1, 1}, std::move(leads), std::move(u), std::move(v),
                           std::move(msl));
    EXPECT_TRUE(run);
    return std::move(*run);
}

TEST(LeadValues, AnExtendedRunSharesItsEarlierLeads) {
    const wind::Run base = values_run({0, 1, 2}, 0);
    // The three earlier leads fill u with 0 to 5, so the added run starts at 6 and the joined
    // values count on without a gap.
    auto extended = wind::Run::append(base, values_run({3, 4}, 6));
    ASSERT_TRUE(extended) << extended.error().chain();
    EXPECT_EQ(extended->leads, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    ASSERT_EQ(extended->u.blocks().size(), 2u);
    EXPECT_EQ(extended->u.blocks().front(), base.u.blocks().front());
    EXPECT_EQ(extended->msl->blocks().front(), base.msl->blocks().front());
    EXPECT_EQ(extended->u.lead(1), base.u.lead(1));
    std::vector<std::int16_t> all(extended->u.begin(), extended->u.end());
    EXPECT_EQ(all, (std::vector<std::int16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(base.u.size(), 6u);
}

TEST(LeadValues, WritingACopyLeavesTheSharedBlocksAlone) {
    const wind::Run base = values_run({0, 1}, 0);
    wind::Run copy = base;
    // Until this write the copy shares its block with base; writing must first give the copy a
    // block of its own, or base would read 99 too.
    copy.u[1] = 99;
    EXPECT_EQ(base.u[1], 1);
    EXPECT_EQ(copy.u[1], 99);
    EXPECT_NE(copy.u.blocks().front(), base.u.blocks().front());
}

TEST(LeadValues, EqualityIgnoresTheBlocks) {
    const LeadValues one({1, 2, 3, 4}, 2);
    const LeadValues halves = LeadValues::joined(LeadValues({1, 2}, 1), LeadValues({3, 4}, 1));
    EXPECT_EQ(one, halves);
    // Index 3 falls in the second block, as its last value: indexing runs on across the join.
    EXPECT_EQ(halves[3], 4);
    EXPECT_NE(one, LeadValues({1, 2, 3, 5}, 2));
}

}  // namespace
}  // namespace mrv::wind
