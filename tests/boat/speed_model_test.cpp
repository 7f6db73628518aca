/*
 * Pins the speed model on a small hand-checked boat, from raw angle to sail choice. An angle is
 * folded to 0..180, both axes are bracketed, and the sail's table is interpolated between the
 * bracketing lines. The foil and hull factors then multiply the result, and the cap comes last.
 * sail_speeds gives the same figures for the seven sails at once, and sail_choice weighs the
 * current sail against the best one. Many expectations are exact, so reordering the arithmetic can
 * break them even where the result is nearly the same.
 */
#include "boat/speed_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "boat_fixture.hpp"
#include "support/non_finite.hpp"

namespace mrv::boat {
namespace {

using namespace testing_support;

using mrv::test_support::kNaNF;

// Whole turns are removed and the sign dropped, since port and starboard share one table: 721 is
// two turns and 1, and 285 is 75 on the other side. 540 must give 180, not 0.
TEST(FoldTwa, FoldsIntoZeroTo180) {
    const std::vector<std::pair<float, float>> cases = {
        {190, 170}, {-30, 30}, {540, 180},  {-200, 160}, {180, 180}, {-180, 180},      {0, 0},
        {360, 0},   {721, 1},  {-540, 180}, {285, 75},   {-359, 1},  {179.5f, 179.5f},
    };
    for (const auto& [twa, folded] : cases) EXPECT_EQ(fold_twa(twa), folded) << twa;
    // Checked apart from the table because NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(fold_twa(kNaNF)));
}

// The index is the upper of the two grid lines and the weight is the share given to it: 75 lies
// between 60 and 90, so index 2 and (75 - 60) / 30 = 0.5. The index stays between 1 and the last
// line, so index - 1 can be read too.
TEST(BracketAxis, BelowBetweenAndBeyondTheAxis) {
    const std::vector<float> axis = {0, 60, 90, 120, 180};
    struct Case {
        float value;
        std::size_t index;
        float weight;
    };
    // A value on an inner grid line belongs to the interval above it with weight 0 (60 gives index
    // 2), while the last line has none above and takes weight 1. NaN is treated like a value below
    // the axis.
    const std::vector<Case> cases = {
        {-5, 1, 0},  {0, 1, 0},   {30, 1, 0.5f}, {60, 2, 0}, {75, 2, 0.5f}, {179.99f, 4, (179.99f - 120) / 60},
        {180, 4, 1}, {200, 4, 1}, {kNaNF, 1, 0},
    };
    for (const Case& c : cases) {
        const AxisBracket b = bracket_axis(axis, c.value);
        EXPECT_EQ(b.index, c.index) << c.value;
        EXPECT_EQ(b.weight, c.weight) << c.value;
    }
    // An axis that does not start at 0 takes its first row below it.
    const std::vector<float> from_ten = {10, 20};
    EXPECT_EQ(bracket_axis(from_ten, 5).index, 1u);
    EXPECT_EQ(bracket_axis(from_ten, 5).weight, 0);
}

TEST(BoatSpeed, LooksUpAndInterpolatesTheTables) {
    const BoatPtr boat = small_boat();
    struct Case {
        const char* name;
        float twa;
        float tws;
        // 0 lets the model pick the fastest allowed sail; 1 to 7 asks for that sail.
        std::uint8_t sail;
        bool cap;
        float speed;
        // The speed before the cap, with the foil and hull factors already in it.
        float raw;
        Sail chosen;
        bool capped;
    };
    // At 75 degrees and 15 kt both weights are 0.5, so 7.5 is the mean of four corners, among them
    // 6, 7 and 9. The option mask limits the automatic pick only: code 0 is not allowed here, yet
    // asking for it returns 6.09.
    const std::vector<Case> cases = {
        {"on a grid point", 60, 10, 0, false, 6, 6, Sail::Jib, false},
        {"between four points", 75, 15, 0, false, 7.5f, 7.5f, Sail::Jib, false},
        {"the other tack and a negative wind", -75, -15, 0, false, 7.5f, 7.5f, Sail::Jib, false},
        {"an angle beyond a turn", 285, 15, 0, false, 7.5f, 7.5f, Sail::Jib, false},
        {"wind beyond the last column", 90, 30, 0, false, 9, 9, Sail::Jib, false},
        {"calm: the first column, on the jib", 90, 0, 0, false, 0, 0, Sail::Jib, false},
        {"head to wind: the first row, on the jib", 0, 20, 0, false, 0, 0, Sail::Jib, false},
        {"the top speed capped", 120, 20, 0, true, 9, 10, Sail::Spi, true},
        {"the top speed uncapped", 120, 20, 0, false, 10, 10, Sail::Spi, false},
        {"a sail given, not allowed", 60, 10, 5, false, 6.09f, 6.09f, Sail::Code0, false},
        {"a sail given, slower than the best", 60, 10, 2, false, 3, 3, Sail::Spi, false},
        {"a twa that is not a number: the first row", kNaNF, 10, 0, false, 0, 0, Sail::Jib, false},
    };
    for (const Case& c : cases) {
        const BoatSpeed s = boat_speed(*boat, c.twa, c.tws, kNone, c.sail, c.cap);
        EXPECT_EQ(s.speed, c.speed) << c.name;
        EXPECT_EQ(s.raw, c.raw) << c.name;
        EXPECT_EQ(s.sail, c.chosen) << c.name;
        EXPECT_EQ(s.capped, c.capped) << c.name;
        EXPECT_EQ(s.foil, 1) << c.name;
    }
}

// The foil and hull bits are masked out so that the tie is decided on table speeds alone. A search
// that replaced its best on equal speeds would return the heavy gennaker.
TEST(BoatSpeed, TiesKeepTheLowerIdAndOptionsOpenSails) {
    const BoatPtr boat = small_boat();
    // At twa 90, tws 10 the jib, light jib, code 0 and heavy gennaker all make 7 kt.
    EXPECT_EQ(boat_speed(*boat, 90, 10, kAllOptions & ~kOptionFoil & ~kOptionHull, 0, false).sail, Sail::Jib);
    // At 60 degrees and 10 kt the jib makes 6, the light jib 6.06, code 0 6.09 and the heavy
    // gennaker 6.18. Each option shows up as the fastest sail it opens.
    EXPECT_EQ(boat_speed(*boat, 60, 10, kOptionLight, 0, false).sail, Sail::LightJib);
    EXPECT_EQ(boat_speed(*boat, 60, 10, kOptionHeavy | kOptionReach, 0, false).sail, Sail::HeavyGnk);
    EXPECT_EQ(boat_speed(*boat, 60, 10, kOptionReach, 0, false).sail, Sail::Code0);
}

// Speed times the cosine of the angle, positive upwind: 6 x cos 60 = 3 and 10 x cos 120 = -5. The
// tolerance absorbs the rounding of the cosine.
TEST(BoatSpeed, VmgIsTowardsTheWind) {
    const BoatPtr boat = small_boat();
    EXPECT_NEAR(boat_speed(*boat, 60, 10, kNone, 0, false).vmg, 3, 1e-5);
    EXPECT_NEAR(boat_speed(*boat, -120, 20, kNone, 0, false).vmg, -5, 1e-5);
    // The vmg follows the capped speed.
    EXPECT_NEAR(boat_speed(*boat, 120, 20, kNone, 0, true).vmg, -4.5, 1e-5);
}

TEST(BoatSpeed, SpeedFactorsMultiplyTheTableSpeed) {
    const BoatPtr boat = small_boat();
    // Between 90 and 120 at tws 20 the spi makes 9 kt; the foils give 4 % there.
    const BoatSpeed foiled = boat_speed(*boat, 105, 20, kOptionFoil, 0, false);
    // At 105 degrees the jib lies halfway between 9 and 8, so the spi's 9 beats its 8.5. The foil
    // then gives 9 x 1.04 = 9.36.
    EXPECT_EQ(foiled.sail, Sail::Spi);
    EXPECT_FLOAT_EQ(foiled.foil, 1.04f);
    EXPECT_FLOAT_EQ(foiled.raw, 9.36f);
    EXPECT_FLOAT_EQ(boat_speed(*boat, 60, 10, kOptionHull, 0, false).speed, 6.018f);
    EXPECT_FLOAT_EQ(boat_speed(*boat, 105, 20, kOptionFoil | kOptionHull, 0, false).speed, 9.36f * 1.003f);
    // Capped once the factors are applied.
    const BoatSpeed capped = boat_speed(*boat, 105, 20, kOptionFoil, 0, true);
    EXPECT_EQ(capped.speed, 9);
    EXPECT_TRUE(capped.capped);

    PolarPayload twice = small_payload();
    twice.global_speed_ratio = 2;
    twice.max_speed.reset();
    // The cap is requested, but without a maximum speed the doubled 10 kt stays at 20.
    EXPECT_EQ(boat_speed(*build(twice), 120, 20, kNone, 0, true).speed, 20);  // no cap to apply
}

// Both blends scale the gain above 1 and multiply each other. At 75 degrees and 13.5 kt each is
// half way, so the factor is 1 + 0.04 x 0.5 x 0.5 = 1.01. The ramps lie outside the stated bands:
// 70..80 and 160..170 degrees, 11..16 and 35..40 kt.
TEST(FoilFactor, OneOutsideTheRampsTheGainWithinABlendOnThem) {
    const BoatPtr boat = small_boat();  // 1.04 over twa 80..160 (ramp 10) and tws 16..35 (ramp 5)
    struct Case {
        float twa;
        float tws;
        float factor;
    };
    const std::vector<Case> cases = {
        {70, 20, 1},  {75, 20, 1.02f},    {80, 20, 1.04f}, {120, 25, 1.04f},    {160, 35, 1.04f},    {165, 25, 1.02f},
        {170, 25, 1}, {180, 25, 1},       {100, 11, 1},    {100, 13.5f, 1.02f}, {100, 37.5f, 1.02f}, {100, 40, 1},
        {100, 60, 1}, {75, 13.5f, 1.01f}, {0, 20, 1},      {-100, -20, 1.04f},  {260, 20, 1.04f},    {kNaNF, 20, 1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(foil_factor(*boat, c.twa, c.tws, kOptionFoil), c.factor) << c.twa << " " << c.tws;
        // Exactly 1, not nearly: without the option the foil must leave the table speed untouched
        // to the bit.
        EXPECT_EQ(foil_factor(*boat, c.twa, c.tws, kAllOptions & ~kOptionFoil), 1) << c.twa << " " << c.tws;
    }
    PolarPayload flat = small_payload();
    flat.foil.ratio = 1;
    EXPECT_EQ(foil_factor(*build(flat), 120, 25, kOptionFoil), 1);
}

TEST(SailSpeeds, EverySailAllowedOrNot) {
    const BoatPtr boat = small_boat();
    const SailSpeeds s = sail_speeds(*boat, 60, 10, kNone, true);
    // Slot id - 1 holds each sail, and those that are not allowed are filled in too; the mask
    // tells which ones count.
    EXPECT_EQ(s.raw, (std::array<float, 7>{6, 3, 5.4f, 6.06f, 6.09f, 6.18f, 1}));
    EXPECT_EQ(s.speeds, s.raw);
    EXPECT_EQ(s.allowed, 3);
    EXPECT_EQ(s.foil, 1);
    const SailSpeeds top = sail_speeds(*boat, 120, 20, kOptionLight, true);
    EXPECT_EQ(top.raw[1], 10);
    EXPECT_EQ(top.speeds[1], 9);
    EXPECT_EQ(top.speeds[0], 8);
    // Bit id - 1 stands for a sail: 3 is the jib and the spi, and 72 = 8 + 64 adds ids 4 and 7.
    EXPECT_EQ(top.allowed, 3 | 72);
}

TEST(SailChoice, TheGamesAutosailRule) {
    const BoatPtr boat = small_boat();  // changeAbove 1.014, badAbove 1.02
    struct Case {
        const char* name;
        std::uint8_t current;
        Options options;
        Sail sail;
        Sail best;
        float best_speed;
        float current_speed;
        bool changed;
        bool bad;
    };
    const std::vector<Case> cases = {
        {"1 % faster: below both thresholds", 1, kOptionLight, Sail::Jib, Sail::LightJib, 6.06f, 6, false, false},
        {"1.5 % faster: between them", 1, kOptionReach, Sail::Code0, Sail::Code0, 6.09f, 6, true, false},
        {"3 % faster: above both", 1, kOptionHeavy, Sail::HeavyGnk, Sail::HeavyGnk, 6.18f, 6, true, true},
        {"the best already", 6, kOptionHeavy, Sail::HeavyGnk, Sail::HeavyGnk, 6.18f, 6.18f, false, false},
        {"no current sail", 0, kOptionReach, Sail::Code0, Sail::Code0, 6.09f, 6.09f, false, false},
        {"a current sail that is not allowed", 5, kNone, Sail::Jib, Sail::Jib, 6, 0, true, true},
        {"a much slower current sail", 2, kNone, Sail::Jib, Sail::Jib, 6, 3, true, true},
    };
    for (const Case& c : cases) {
        const SailChoice s = sail_choice(*boat, c.current, 60, 10, c.options, false);
        EXPECT_EQ(s.sail, c.sail) << c.name;
        EXPECT_EQ(s.best, c.best) << c.name;
        EXPECT_EQ(s.best_speed, c.best_speed) << c.name;
        EXPECT_EQ(s.current_speed, c.current_speed) << c.name;
        EXPECT_EQ(s.changed, c.changed) << c.name;
        EXPECT_EQ(s.bad, c.bad) << c.name;
    }
    // Head to wind everything makes 0, so the tie goes to the jib even though the spi is up.
    const SailChoice calm = sail_choice(*boat, 2, 0, 20, kNone, false);
    EXPECT_EQ(calm.best, Sail::Jib);
    EXPECT_EQ(calm.best_speed, 0);
}

// Ranking on raw speeds still names the spi as best, but after the cap both sails make 9 and the
// ratio is 1, so the jib stays. Uncapped, 20 / 16 = 1.25 passes both thresholds.
TEST(SailChoice, BestOnRawSpeedsChangeOnCappedOnes) {
    PolarPayload fast = small_payload();
    fast.global_speed_ratio = 2;  // at twa 120, tws 20: jib 16, spi 20, both above the 9 kt cap
    const BoatPtr boat = build(fast);
    const SailChoice capped = sail_choice(*boat, 1, 120, 20, kNone, true);
    EXPECT_EQ(capped.best, Sail::Spi);
    EXPECT_EQ(capped.best_speed, 9);
    EXPECT_EQ(capped.current_speed, 9);
    EXPECT_EQ(capped.sail, Sail::Jib);
    EXPECT_FALSE(capped.changed);
    EXPECT_FALSE(capped.bad);
    const SailChoice free = sail_choice(*boat, 1, 120, 20, kNone, false);
    EXPECT_EQ(free.sail, Sail::Spi);
    EXPECT_TRUE(free.changed);
    EXPECT_TRUE(free.bad);
}

}  // namespace
}  // namespace mrv::boat
