/*
 * Checks maneuver_costs, which turns a boat setup, a sail state and a wind into the time penalties
 * and stamina costs of a tack, a gybe and a sail change, plus the stamina recovery rate. A table
 * of cases varies options, flags, stamina and wind speed one or two at a time. Two further tests
 * check that the inputs and their sines and cosines are carried through, and that inputs that are
 * not finite or not sensible do no harm.
 */
#include "search/maneuver_costs.hpp"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/boat_setup_fixture.hpp"

namespace mrv::search {
namespace {

using boat::kOptionFurler;
using boat::kOptionJacket;
using boat::kOptionLounge;
using boat::kOptionWinch;

double f32(double v) { return static_cast<double>(static_cast<float>(v)); }

// Penalties hold seconds, then ratio. The three penalties and three costs keep the order tack,
// gybe, change, which is also the index order of the result's arrays.
struct CostCase {
    std::string name;
    boat::Options options;
    std::uint32_t flags;
    double stamina;
    double tws;
    StepPenalty tack, gybe, change;
    double tack_cost, gybe_cost, change_cost;
    double recovery;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

// At 10 kt the curves give their low-wind timers. Stamina costs: points x 1.5 (wind factor) x
// 1.2 (the boat's coefficient), the jacket's factor 1 instead of 1.5, the furler's 0.8 on the
// sail change; recovery 1 point per 5 minutes, 4 with the lounge.
class ManeuverCostsTable : public ::testing::TestWithParam<CostCase> {};

TEST_P(ManeuverCostsTable, PenaltiesStaminaAndRecovery) {
    const CostCase& c = GetParam();
    const BoatSetup s = boat_fixture::setup(c.options, c.flags, false);
    SailState state;
    state.stamina = c.stamina;
    const ManeuverCosts m = maneuver_costs(s, state, 0, c.tws);
    const StepPenalty want[] = {c.tack, c.gybe, c.change};
    // Timers and ratios may differ by a few units in the last place, while the stamina costs and
    // recovery below must match exactly.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(m.penalties[i].seconds, want[i].seconds) << i;
        EXPECT_DOUBLE_EQ(m.penalties[i].ratio, want[i].ratio) << i;
    }
    EXPECT_EQ(m.stamina_costs[0], c.tack_cost);
    EXPECT_EQ(m.stamina_costs[1], c.gybe_cost);
    EXPECT_EQ(m.stamina_costs[2], c.change_cost);
    EXPECT_EQ(m.recovery, c.recovery);
}

constexpr std::uint32_t kStamina = kFlagStamina;
constexpr std::uint32_t kSimple = kFlagSimple;

// A tack costs 10 x 1.5 x 1.2 = 18 points and a sail change 20 x 1.5 x 1.2 = 36; the jacket makes
// them 12 and 24. Half stamina stretches 300 s to 450 s and 420 s to 630 s but leaves ratios and
// costs alone. The furler touches only the sail change: 420 x 0.8 = 336 s and 28.8 points.
// Recovery is per second, so one point in 5 minutes is 1/300. Without kStamina, costs and recovery
// are zero; with kSimple, the three timers are equal and ignore the wind.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManeuverCostsTable,
    ::testing::Values(
        CostCase{"stamina_off", 0, 0, 100, 10, {300, f32(0.5)}, {300, f32(0.5)}, {420, f32(0.4)}, 0, 0, 0, 0},
        CostCase{"standard",
                 0,
                 kStamina,
                 100,
                 10,
                 {300, f32(0.5)},
                 {300, f32(0.5)},
                 {420, f32(0.4)},
                 18,
                 18,
                 36,
                 f32(1.0 / 300)},
        CostCase{"half_stamina_stretches",
                 0,
                 kStamina,
                 50,
                 10,
                 {450, f32(0.5)},
                 {450, f32(0.5)},
                 {630, f32(0.4)},
                 18,
                 18,
                 36,
                 f32(1.0 / 300)},
        CostCase{"winch",
                 kOptionWinch,
                 kStamina,
                 100,
                 10,
                 {200, f32(0.7)},
                 {200, f32(0.7)},
                 {300, f32(0.6)},
                 18,
                 18,
                 36,
                 f32(1.0 / 300)},
        CostCase{"high_wind", 0, 0, 100, 30, {600, f32(0.5)}, {600, f32(0.5)}, {600, f32(0.4)}, 0, 0, 0, 0},
        CostCase{"furler",
                 kOptionFurler,
                 kStamina,
                 100,
                 10,
                 {300, f32(0.5)},
                 {300, f32(0.5)},
                 {f32(420 * f32(0.8)), f32(0.4)},
                 18,
                 18,
                 f32(20 * 1.5 * f32(1.2) * 0.8),
                 f32(1.0 / 300)},
        CostCase{"jacket",
                 kOptionJacket,
                 kStamina,
                 100,
                 10,
                 {300, f32(0.5)},
                 {300, f32(0.5)},
                 {420, f32(0.4)},
                 12,
                 12,
                 24,
                 f32(1.0 / 300)},
        CostCase{"lounge",
                 kOptionLounge,
                 kStamina,
                 100,
                 10,
                 {300, f32(0.5)},
                 {300, f32(0.5)},
                 {420, f32(0.4)},
                 18,
                 18,
                 36,
                 f32(1.0 / 240)},
        CostCase{"flat_timers", 0, kSimple, 100, 10, {240, f32(0.45)}, {240, f32(0.45)}, {240, f32(0.45)}, 0, 0, 0, 0},
        CostCase{"flat_timers_any_stamina",
                 0,
                 kSimple,
                 10,
                 30,
                 {240, f32(0.45)},
                 {240, f32(0.45)},
                 {240, f32(0.45)},
                 0,
                 0,
                 0,
                 0},
        CostCase{"flat_pro_timers",
                 kOptionWinch,
                 kSimple | kStamina,
                 100,
                 10,
                 {150, f32(0.65)},
                 {150, f32(0.65)},
                 {150, f32(0.65)},
                 18,
                 18,
                 36,
                 f32(1.0 / 300)}),
    [](const auto& case_info) { return case_info.param.name; });

TEST(ManeuverCosts, CarriesTheWindTheLatitudeAndTheState) {
    const BoatSetup s = boat_fixture::setup(0, 0, false);
    SailState state;
    state.time = 1000;
    state.lat = 30;
    state.lon = -12;
    state.twa = -45;
    state.sail = 2;
    const ManeuverCosts m = maneuver_costs(s, state, 210, 12.5);
    EXPECT_EQ(m.twd, 210);
    EXPECT_EQ(m.tws, 12.5);
    // The wind direction is in degrees: 210 gives a sine of -0.5 and a cosine of -0.866. Latitude
    // 30 becomes pi/6 radians. The tolerance leaves room for the rounding of pi.
    EXPECT_NEAR(m.sin_twd, -0.5, 1e-15);
    EXPECT_NEAR(m.cos_twd, -std::sqrt(3.0) / 2, 1e-15);
    EXPECT_NEAR(m.lat_rad, M_PI / 6, 1e-15);
    EXPECT_NEAR(m.sin_lat, 0.5, 1e-15);
    EXPECT_NEAR(m.cos_lat, std::sqrt(3.0) / 2, 1e-15);
    EXPECT_EQ(m.state.time, 1000);
    EXPECT_EQ(m.state.lon, -12);
    EXPECT_EQ(m.state.twa, -45);
    EXPECT_EQ(m.state.sail, 2);
}

// A wind or stamina that is not a number reaches every table of the boat and the game rules.
TEST(ManeuverCosts, NumbersThatAreNotNumbersIndexNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Stamina is on in both passes, so the NaN stamina is used with the curves as well as with the
    // flat timers.
    for (std::uint32_t flags : {kFlagStamina, kFlagStamina | kFlagSimple}) {
        const BoatSetup s = boat_fixture::setup(kOptionFurler | kOptionJacket | kOptionLounge, flags, false);
        SailState state;
        state.stamina = nan;
        // None of these speeds is a usable table position, and converting NaN, infinity or 1e300
        // to an integer is undefined in C++. The main demand is that each call returns; the
        // assertion only confirms that a NaN direction stays NaN.
        for (double tws : {nan, -5.0, 1e300, std::numeric_limits<double>::infinity()}) {
            const ManeuverCosts m = maneuver_costs(s, state, nan, tws);
            EXPECT_TRUE(std::isnan(m.sin_twd));
        }
    }
}

}  // namespace
}  // namespace mrv::search
