#include "search/internal/front_expansion.hpp"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/bearings.hpp"
#include "geometry/geodesy.hpp"
#include "route_search_fixture.hpp"
#include "search/internal/front_expansion_frame.hpp"
#include "search/internal/step_checks.hpp"
#include "search/route_search.hpp"
#include "support/land_fixture.hpp"

namespace mrv::search {
namespace {

using namespace search_fixture;
using wind::wind_fixture::at;

TEST(FrontExpansionMark, CircleEntryByTable) {
    // A circle of 1 NM around (0, 0); segments along the equator, in degrees.
    const double nm = 1 / geometry::kNmPerDegree;
    struct Case {
        const char* name;
        double lon0, lon1, lat;
        std::optional<double> f;
    };
    const std::vector<Case> cases = {
        {"enters half way", -3 * nm, 1 * nm, 0, 0.5},
        {"starts inside", -0.5 * nm, 4 * nm, 0, 0.0},
        {"starts on the circle", -1 * nm, 4 * nm, 0, 0.0},
        {"ends short of it", -5 * nm, -2 * nm, 0, std::nullopt},
        {"passes beside it", -3 * nm, 3 * nm, 1.5 * nm, std::nullopt},
        {"grazes it at the end", -3 * nm, -1 * nm, 0, 1.0},
        {"does not move", -3 * nm, -3 * nm, 0, std::nullopt},
        {"moves away", 2 * nm, 3 * nm, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto f = circle_entry(0, 0, 1, c.lat, c.lon0, c.lat, c.lon1);
        ASSERT_EQ(f.has_value(), c.f.has_value()) << c.name;
        if (f) {
            EXPECT_NEAR(*f, *c.f, 1e-9) << c.name;
        }
    }
}

TEST(FrontExpansionMark, OffsetCountsPenaltySecondsFirst) {
    // A 3600 s step of 10 NM at 12 kt whose first 1200 s ran at half speed (2 NM), then 8 NM.
    Leg leg;
    leg.lat = 0;
    leg.lon = 10 / geometry::kNmPerDegree;  // the mark at the step's end
    leg.radius = 1e-9;
    FrontPoint from;
    StepResult step;
    step.speed = 12;
    step.ratio = 0.5;
    step.penalty_inside = 1200;
    step.distance = 10;
    step.end.lon = leg.lon;
    const double t = 1000;
    struct Case {
        double radius;  // how far short of the end the circle begins
        double offset;
    };
    // 1 NM in: inside the penalty (1 NM at 6 kt = 600 s). 4 NM in: 1200 s + 2 NM at 12 kt.
    for (const Case& c : {Case{9, 600}, Case{6, 1800}}) {
        leg.radius = c.radius;
        const auto got = mark_offset(leg, false, 10, from, step, {}, t);
        ASSERT_TRUE(got.has_value()) << c.radius;
        EXPECT_NEAR(*got, c.offset, 1e-6) << c.radius;
    }
    // Out of reach: the mark farther than the radius plus the step.
    leg.radius = 0.5;
    EXPECT_FALSE(mark_offset(leg, false, 10.6, from, step, {}, t).has_value());

    // Pieces: the second piece, starting 1800 s into the step, enters the circle half way.
    StepPiece first;
    first.start.time = t;
    first.result = step;
    first.result.distance = 5;
    first.result.end.lon = 5 / geometry::kNmPerDegree;
    StepPiece second;
    second.start = first.result.end;
    second.start.time = t + 1800;
    second.result.speed = 10;
    second.result.ratio = 1;
    second.result.penalty_inside = 0;
    second.result.distance = 5;
    second.result.end.lon = 10 / geometry::kNmPerDegree;
    leg.radius = 2.5;
    const std::vector<StepPiece> pieces = {first, second};
    const auto got = mark_offset(leg, false, 10, from, step, pieces, t);
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(*got, 1800 + 900, 1e-6);
}

TEST(FrontExpansionFrame, PlaceAndProgressInAFan) {
    // A fan from (0, 0) along the equator towards the east, 60 NM to a folded finish.
    Leg leg;
    set_leg_frame(leg, 0, 0, 90);
    leg.fold_distance = 60;
    FrontPoint end;
    end.penalty_ratio = 1;
    struct Case {
        double bearing, nm;
        double azimuth, progress;
    };
    const std::vector<Case> cases = {
        {90, 30, 0, 30},    {90, 70, 0, 50},  // beyond the finish, folded back: 2 * 60 - 70
        {150, 20, 60, 20},  // inside the circle over the origin and the finish
        {30, 40, -60, 20},  // outside it: 2 * 60 cos 60 - 40
        {200, 20, 110, 20},
    };
    for (const Case& c : cases) {
        const geometry::LatLonDeg at = geometry::destination_point(0, 0, c.bearing, c.nm);
        const FanPlace p = *fan_place_within(leg, geometry::unit_vector(at.lat, at.lon), 180.0);
        EXPECT_NEAR(p.azimuth, c.azimuth, 1e-6) << c.bearing;
        EXPECT_NEAR(p.distance, c.nm, 1e-6) << c.bearing;
        EXPECT_NEAR(leg_progress(leg, p, 10, end, 0, 0), c.progress, 1e-6) << c.bearing;
        // A narrower fan leaves the point out.
        EXPECT_FALSE(fan_place_within(leg, geometry::unit_vector(at.lat, at.lon), std::fabs(c.azimuth) - 1e-6))
            << c.bearing;
    }
    // Toward the mark: minus the distance. A penalty still to run and the orders cost progress.
    Leg toward = leg;
    toward.toward_mark = true;
    const FanPlace p = *fan_place_within(toward, geometry::unit_vector(0, 30 / geometry::kNmPerDegree), 180.0);
    end.penalty_left = 360;
    end.penalty_ratio = 0.5;
    EXPECT_NEAR(leg_progress(toward, p, 10, end, 0.05, 4), -30 - 0.5 - 0.2, 1e-6);

    // The end of a step from its start's sines and cosines agrees with the position itself.
    const double lat = 45 * std::numbers::pi / 180;
    const double lon = 10 * std::numbers::pi / 180;
    const geometry::Vec3 u = step_end_unit(std::sin(lat), std::cos(lat), std::sin(lon), std::cos(lon), 0.01, -0.3);
    const geometry::Vec3 want =
        geometry::unit_vector((lat + 0.01) * 180 / std::numbers::pi, (lon - 0.3) * 180 / std::numbers::pi);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(u[i], want[i], 1e-12);
}

// The bounds that drop beaten steps without the distance's arc tangent: never beyond the
// distance and the progress it stands for, on every kind of leg and at any azimuth and
// distance out to a quarter turn, folded or not; close to them (within 0.05 NM of the
// distance out to 3 800 NM, the ocean routes' reach, and 0.1 NM of a folded progress out to
// 80 degrees off the axis); and absent where they would be loose or could not hold.
TEST(FrontExpansionFrame, DistanceBoundIsNeverBelowTheDistance) {
    std::mt19937_64 random(50);
    std::uniform_real_distribution<double> unit(0, 1);
    const double origins[][3] = {{47.5, -6, 230}, {-40, 170, 10}, {0, 0, 90}, {62, -20, 300}};
    for (const auto& o : origins) {
        Leg folded;
        set_leg_frame(folded, o[0], o[1], o[2]);
        folded.fold_distance = 2000;
        Leg open = folded;
        open.fold_distance = 0;
        for (int i = 0; i < 20000; ++i) {
            // Distances spread from a few metres to past a quarter turn, a few exactly on a fold.
            const double nm = i % 97 == 0 ? 2000 : std::pow(10.0, -3 + 7 * unit(random)) * (i % 2 == 0 ? 1 : 0.5);
            const double bearing = o[2] + (unit(random) - 0.5) * 240;
            const geometry::LatLonDeg at = geometry::destination_point(o[0], o[1], bearing, std::min(nm, 10'000.0));
            const std::optional<FanAim> aim = fan_aim_within(folded, geometry::unit_vector(at.lat, at.lon), 180.0);
            ASSERT_TRUE(aim) << i;
            const double d = fan_distance(*aim);
            const std::optional<double> above = fan_distance_above(aim->across, aim->along);
            if (!(aim->along > 0.0)) {
                EXPECT_FALSE(above) << "beyond a quarter turn, at " << d;
                continue;
            }
            ASSERT_TRUE(above) << d;
            ASSERT_GE(*above, d) << i;
            if (d <= 3800) {
                EXPECT_LE(*above - d, 0.05) << d;
            }
            const std::optional<DistanceSpan> distance = fan_distance_span(aim->across, aim->along);
            ASSERT_TRUE(distance);
            ASSERT_LE(distance->lo, d) << i;
            if (d <= 3800) {
                EXPECT_LE(d - distance->lo, 0.05) << d;
            }
            const std::optional<AzimuthSpan> azimuth =
                fan_azimuth_span(fan_parts(folded, geometry::unit_vector(at.lat, at.lon)));
            FrontPoint end;
            end.penalty_left = unit(random) * 300;
            end.penalty_ratio = unit(random);
            const double speed = unit(random) * 30;
            const std::uint32_t orders = static_cast<std::uint32_t>(i % 9);
            for (const Leg* leg : {&folded, &open}) {
                const double progress = leg_progress(*leg, fan_place(*aim), speed, end, 0.05, orders);
                const std::optional<double> most = leg_progress_above(*leg, *above, speed, end, 0.05, orders);
                ASSERT_TRUE(most);
                ASSERT_GE(*most, progress) << i;
                // With the azimuth's span the fold is bounded too: as close as the distance's
                // bound where the fold cannot be bounded well, out to 80 degrees off the axis.
                const std::optional<double> folded_most =
                    leg_progress_above(*leg, *distance, azimuth, speed, end, 0.05, orders);
                ASSERT_TRUE(folded_most);
                ASSERT_GE(*folded_most, progress) << i << " at " << aim->azimuth << " degrees, " << d << " NM";
                if (azimuth && std::fabs(aim->azimuth) <= 80 && d <= 3800) {
                    EXPECT_LE(*folded_most - progress, 0.1) << aim->azimuth << " degrees, " << d << " NM";
                }
            }
        }
    }
    // Toward a mark the progress falls as the distance grows: no bound from above.
    Leg toward;
    set_leg_frame(toward, 0, 0, 90);
    toward.toward_mark = true;
    EXPECT_FALSE(leg_progress_above(toward, 10, 10, FrontPoint{}, 0.05, 1));
    // Parts that are not numbers give none.
    EXPECT_FALSE(fan_distance_above(std::nan(""), 0.5));
    EXPECT_FALSE(fan_distance_above(0.5, std::nan("")));
}

// The azimuth's bounds hold the azimuth the search computes, on both sides of the axis, from
// a few metres off it to their limit, near the axis and far off it alike; they are tight (a
// thousandth of a degree, against sectors of 0.06 degrees and wider); and there are none
// beyond about 152 degrees off the axis, where they would be loose.
TEST(FrontExpansionFrame, AzimuthBoundsHoldTheAzimuth) {
    std::mt19937_64 random(51);
    std::uniform_real_distribution<double> unit(0, 1);
    Leg leg;
    set_leg_frame(leg, 46, -5, 250);
    std::size_t bounded = 0;
    std::size_t far_off = 0;
    for (int i = 0; i < 40000; ++i) {
        const double bearing = 250 + (unit(random) - 0.5) * (i % 3 == 0 ? 1e-4 : 360);
        const double nm = std::pow(10.0, -2 + 5.5 * unit(random));
        const geometry::LatLonDeg at = geometry::destination_point(46, -5, bearing, nm);
        const FanParts parts = fan_parts(leg, geometry::unit_vector(at.lat, at.lon));
        const double azimuth = std::atan2(parts.x, parts.y) * geometry::kRadToDeg;
        const std::optional<AzimuthSpan> span = fan_azimuth_span(parts);
        if (std::fabs(azimuth) > 153.0) {
            EXPECT_FALSE(span) << azimuth;
            continue;
        }
        if (std::fabs(azimuth) < 151.0) {
            ASSERT_TRUE(span) << azimuth;
        }
        if (!span) continue;
        ++bounded;
        if (std::fabs(azimuth) > 62.0) ++far_off;
        ASSERT_LE(span->lo, azimuth) << i;
        ASSERT_GE(span->hi, azimuth) << i;
        EXPECT_LE(span->hi - span->lo, 1e-3) << azimuth;
    }
    EXPECT_GT(bounded, 30000u);
    EXPECT_GT(far_off, 10000u);
    // On the axis itself, at either sign of zero, and square to it on either side.
    const struct {
        FanParts parts;
        double azimuth;
    } exact[] = {{{0.0, 0.3, 0.3, 0.95}, 0.0},
                 {{-0.0, 0.3, 0.3, 0.95}, 0.0},
                 {{0.3, 0.0, 0.3, 0.95}, 90.0},
                 {{-0.3, 0.0, 0.3, 0.95}, -90.0}};
    for (const auto& e : exact) {
        const std::optional<AzimuthSpan> span = fan_azimuth_span(e.parts);
        ASSERT_TRUE(span) << e.azimuth;
        EXPECT_LE(span->lo, e.azimuth);
        EXPECT_GE(span->hi, e.azimuth);
    }
    EXPECT_FALSE(fan_azimuth_span({std::nan(""), 0.3, 0.3, 0.95}));
    EXPECT_FALSE(fan_azimuth_span({0.1, -0.3, 0.32, 0.95}));
    EXPECT_FALSE(fan_azimuth_span({0.0, -0.3, 0.3, 0.95}));
}

TEST(FrontExpansion, StepFasterThanItsStatesWindIsTestedForLand) {
    // The wind at the state is 5 kt, half an hour later 30 kt: a one-hour step sailed in the
    // middle wind goes 15 NM, far beyond the 2.5 NM its state's wind would give, and the island
    // of the test world lies 9 NM east. No step of the first isochrone may end on or past it.
    const land::LandIndex& land = land::land_test::test_world_index();
    const wind::WindSource wind = wind::WindSource::run(wind::wind_fixture::run_of(
        0, {0, 1, 2, 3}, [](std::uint32_t lead) { return from_direction(0, lead == 0 ? 5 : 55); }, kSceneGrid));
    const BoatSetup boat = setup_of(make_boat(half_wind_rows()));
    SearchStart start = start_at(at(0), 10.25, 9.85, 90, -90);
    start.land = borrowed(land);
    start.destination_lat = 10.25;
    start.destination_lon = 11;
    start.destination_radius = 0.5;
    start.time_limit = at(1);
    SearchSettings s;
    s.steps = {{std::numeric_limits<double>::infinity(), 3'600}};
    s.first_step = 0;
    const SearchResult r = search_direct(boat, wind, start, s, {});
    ASSERT_EQ(r.isochrones.size(), 2u);
    ASSERT_FALSE(r.isochrones[1].nodes.empty());
    double farthest = 0;
    for (const PathNode& n : r.isochrones[1].nodes) {
        EXPECT_FALSE(land.crosses(10.25, 9.85, n.lat, n.lon)) << n.lat << " " << n.lon;
        farthest = std::max(farthest, geometry::distance_nm(10.25, 9.85, n.lat, n.lon));
    }
    EXPECT_GT(farthest, 12);  // the steps did sail in the middle wind
}

}  // namespace
}  // namespace mrv::search
