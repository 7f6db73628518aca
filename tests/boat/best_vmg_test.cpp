#include "boat/best_vmg.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "boat_fixture.hpp"

namespace mrv::boat {
namespace {

using namespace testing_support;

TEST(BestVmg, TopSpeedAndBestVmgUpAndDownwind) {
    const BoatPtr boat = small_boat();
    // At tws 20 the jib goes from 0 at twa 0 to 8 at 60 and 9 at 90: the best upwind vmg is
    // where tan(twa) * twa = 1, near 49.3 degrees; the spi falls from 10 at 120 to 9 at 180:
    // the best downwind vmg is at 174 degrees, 9.1 kt.
    const BestVmg v = best_vmg(*boat, 20, 0, false);
    EXPECT_EQ(v.tws, 20);
    EXPECT_EQ(v.top_twa, 120);
    EXPECT_EQ(v.top_speed, 10);
    EXPECT_EQ(v.top_sail, Sail::Spi);
    EXPECT_FALSE(v.top_capped);
    EXPECT_NEAR(v.up_twa, 49.3, 1e-4);
    EXPECT_NEAR(v.up_speed, 6.5733, 1e-3);
    EXPECT_NEAR(v.up_vmg, 4.28646, 1e-4);
    EXPECT_EQ(v.up_sail, Sail::Jib);
    EXPECT_NEAR(v.down_twa, 174, 1e-4);
    EXPECT_NEAR(v.down_speed, 9.1, 1e-4);
    EXPECT_NEAR(v.down_vmg, 9.05015, 1e-4);
    EXPECT_EQ(v.down_sail, Sail::Spi);
}

TEST(BestVmg, UnderTheCapTheFirstAngleAtTheTopWins) {
    const BoatPtr boat = small_boat();
    // The jib makes the cap's 9 kt at twa 90 without being capped; the spi, capped from 105
    // degrees on, is never faster than that.
    const BestVmg v = best_vmg(*boat, 20, 0, true);
    EXPECT_EQ(v.top_speed, 9);
    EXPECT_EQ(v.top_twa, 90);
    EXPECT_EQ(v.top_sail, Sail::Jib);
    EXPECT_FALSE(v.top_capped);
    EXPECT_NEAR(v.down_speed, 9, 1e-6);

    PolarPayload fast = small_payload();
    fast.global_speed_ratio = 2;
    const BestVmg f = best_vmg(*build(fast), 20, 0, true);
    EXPECT_EQ(f.top_speed, 9);
    EXPECT_TRUE(f.top_capped);
    EXPECT_LT(f.top_twa, 60);  // the jib makes 16 kt at 60 degrees: 9 is reached well before
    EXPECT_NEAR(v.down_twa, 180, 1e-4);  // capped, the speed no longer falls towards 180
}

TEST(BestVmg, DefaultsWhenNothingQualifies) {
    PolarPayload still = small_payload();
    for (PayloadSail& s : still.sails) {
        for (auto& row : s.speed) std::ranges::fill(row, 0.0);
    }
    const BestVmg v = best_vmg(*build(still), 15, kAllOptions, true);
    EXPECT_EQ(v.top_twa, 0);
    EXPECT_EQ(v.top_speed, 0);
    EXPECT_EQ(v.top_sail, Sail::Jib);
    EXPECT_FALSE(v.top_capped);
    EXPECT_EQ(v.up_twa, 0);
    EXPECT_EQ(v.up_vmg, 0);
    EXPECT_EQ(v.up_speed, 0);
    EXPECT_EQ(v.up_sail, Sail::Jib);
    EXPECT_EQ(v.down_twa, 180);
    EXPECT_EQ(v.down_vmg, 0);
    EXPECT_FALSE(std::signbit(v.down_vmg));
    EXPECT_EQ(v.down_speed, 0);
    EXPECT_EQ(v.down_sail, Sail::Jib);

    // In a calm every angle makes 0 as well.
    const BestVmg calm = best_vmg(*small_boat(), 0, 0, false);
    EXPECT_EQ(calm.up_twa, 0);
    EXPECT_EQ(calm.down_twa, 180);
}

}  // namespace
}  // namespace mrv::boat
