/*
 * Checks how the flag word and option bits become a BoatSetup's switches, and that its tables
 * exist only when asked for; without them the setup still refers to the shared boat.
 */
#include "search/boat_setup.hpp"

#include <gtest/gtest.h>

#include "support/boat_setup_fixture.hpp"

namespace mrv::search {
namespace {

struct FlagCase {
    std::uint32_t flags;
    GybeRule rule;
    bool clamp, simple, stamina;
};

TEST(BoatSetup, ReadsTheFourFlagBytes) {
    // From the low end, the bytes give stamina, clamp, simple and the gybe rule: 0x01000101 turns
    // on stamina and clamp, leaves simple off and picks turn.
    const FlagCase cases[] = {
        {0, GybeRule::end_angle, false, false, false},
        {0x01000101, GybeRule::turn, true, false, true},
        {0x00010000, GybeRule::end_angle, false, true, false},
        {0xff0000ff, GybeRule::end_angle, false, false, true},  // an unknown rule byte: endAngle
        {0x00000200, GybeRule::end_angle, false, false, false},  // only bit 8 is the cap
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.flags);
        const BoatSetup s = boat_fixture::setup(0, c.flags, false);
        EXPECT_EQ(s.gybe_rule, c.rule);
        EXPECT_EQ(s.clamp, c.clamp);
        EXPECT_EQ(s.simple, c.simple);
        EXPECT_EQ(s.stamina, c.stamina);
    }
}

TEST(BoatSetup, TablesOfItsOptionsOrThePolar) {
    const boat::Options options = boat::kOptionLight | boat::kOptionReach | boat::kOptionAutosail;
    const BoatSetup tabled = boat_fixture::setup(options, kFlagClamp, true);
    ASSERT_NE(tabled.tables(), nullptr);
    // The mask is 91, bits 0, 1, 3, 4 and 6, so the loop below expects views at those indices and
    // null elsewhere.
    EXPECT_EQ(tabled.allowed, 3 | 72 | 16);
    // 1.014f widened to double differs from 1.014, so the expected value passes through float too.
    EXPECT_EQ(tabled.change_above, double(1.014f));
    EXPECT_EQ(tabled.tables()->speed->options, options & 31);
    EXPECT_TRUE(tabled.tables()->speed->clamp);
    // Plain views of exactly the allowed sails.
    for (std::size_t i = 0; i < boat::kSailCount; ++i) {
        EXPECT_EQ(tabled.tables()->sail[i] != nullptr, ((tabled.allowed >> i) & 1) != 0) << i;
    }
    const BoatSetup direct = boat_fixture::setup(options, 0, false);
    EXPECT_EQ(direct.tables(), nullptr);
    EXPECT_EQ(direct.boat, boat_fixture::shared_boat());
}

}  // namespace
}  // namespace mrv::search
