/*
 * Checks that a single run, a blend of runs and an offset laid over another source answer through
 * one interface with direction in degrees and speed in knots. An offset asks its inner source
 * first, then changes the reading by a share that can fade with time, and hands inner errors on
 * untouched. Sources can be nested, and copies share their record. Reading many places through
 * WindAtTime must match single reads bit for bit.
 */
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "support/non_finite.hpp"
#include "support/wind_source_fixture.hpp"
#include "wind/wind_source.hpp"

namespace mrv::wind {
namespace {

using namespace wind_fixture;
using wind::SampleError;

using mrv::test_support::kInf;

// Runs are moved into the blend, and a refused blend becomes an exception, which gtest reports as
// a failure of the calling test.
WindSource blend_source(std::vector<wind::SharedRun> runs, std::uint32_t step = 3) {
    auto blend = RunBlend::shared(std::move(runs), std::chrono::hours(6), step);
    if (!blend) throw std::runtime_error(blend.error().chain());
    return WindSource::blend(*blend);
}

TEST(WindSourceSample, DirectionAndSpeedOfOneRunAndOfABlend) {
    struct Case {
        Knots wind;
        double twd, tws;
    };
    // Wind is given as u and v in knots, towards east and north, while the direction says where it
    // comes from: u = -10 is an easterly, 90 degrees.
    for (const Case& c : {
             Case{{-10, 0}, 90, 10},
             Case{{10, 0}, 270, 10},
             Case{{0, 10}, 180, 10},
             Case{{0, -10}, 0, 10},
             Case{{-10, -10}, 45, std::sqrt(200.0)},
             Case{{10, -10}, 315, std::sqrt(200.0)},
             Case{{0, 0}, 0, 0},
         }) {
        const wind::SharedRun run = steady_run(6, {0, 6}, c.wind);
        // A blend holding one run has nothing to mix, so it must agree with the run read directly.
        // Both leads carry the same wind, so the time between them has no effect on the result.
        for (const WindSource& source : {WindSource::run(run), blend_source({run})}) {
            auto got = wind_source_sample(source, 9.2, 2.7, at(9));
            ASSERT_TRUE(got) << got.error().message();
            EXPECT_NEAR(got->twd, c.twd, 1e-4) << c.wind.first << "," << c.wind.second;
            EXPECT_FALSE(std::signbit(got->twd)) << c.wind.first << "," << c.wind.second;
            EXPECT_NEAR(got->tws, c.tws, 1e-3) << c.wind.first << "," << c.wind.second;
        }
    }
}

TEST(WindSourceSample, OneRunIsLinearBetweenItsLeads) {
    // Easterly 10 kt at 06Z, 50 kt at 07Z, 10 kt at 09Z, then a northerly of 10 kt at 11Z.
    const wind::SharedRun run = run_of(6, {0, 1, 3, 5}, [](std::uint32_t lead) {
        return lead == 5 ? Knots{0, -10} : lead == 1 ? Knots{-50, 0} : Knots{-10, 0};
    });
    const WindSource source = WindSource::run(run);
    struct Case {
        double hour;
        double twd, tws;
    };
    // The weights follow the uneven gaps: 08Z is halfway through the two hours from 50 kt to 10
    // kt, giving 30. At 10Z the vectors (-10, 0) and (0, -10) mix to (-5, -5), which comes from 45
    // degrees.
    for (const Case& c : {
             Case{6, 90, 10},
             Case{6.5, 90, 30},
             Case{7, 90, 50},  // no wind step: every lead is read
             Case{8, 90, 30},
             Case{10, 45, std::sqrt(50.0)},  // the length of the mixed vector, not 10
             Case{11, 0, 10},
         }) {
        auto got = wind_source_sample(source, 9.5, 1.5, at(c.hour));
        ASSERT_TRUE(got) << c.hour;
        EXPECT_NEAR(got->twd, c.twd, 1e-4) << c.hour;
        EXPECT_NEAR(got->tws, c.tws, 1e-3) << c.hour;
    }
}

TEST(WindSourceSample, ErrorsOfOneRunPassThroughOffsets) {
    const wind::SharedRun run = steady_run(6, {3, 6}, {-10, 0});  // 09:00 to 12:00
    const WindSource direct = WindSource::run(run);
    // Two layers, one fading over an hour from 09Z and one that never fades, so an error has to
    // pass through both kinds.
    const WindSource shifted =
        WindSource::offset(WindSource::offset(direct, 3600.0, 5, 10, at(9)), std::nullopt, -3, 20, 0);
    struct Case {
        double lat, lon, hour;
        SampleError error;
    };
    for (const Case& c : {
             // One second outside the window on either side is refused. The error gives hours
             // since the cycle, so 09Z less a second is 3 - 1/3600, together with the lead that
             // limits it.
             Case{9.5, 1.5, 9 - 1.0 / 3600, SampleError::before_first_lead(3 - 1.0 / 3600, 3)},
             Case{9.5, 1.5, 12 + 1.0 / 3600, SampleError::after_last_lead(6 + 1.0 / 3600, 6)},
             Case{10.5, 1.5, 10, SampleError::bad_latitude(10.5)},
             Case{9.5, 3.5, 10, SampleError::outside_grid(3.5)},
         }) {
        auto inner = wind_source_sample(direct, c.lat, c.lon, at(c.hour));
        ASSERT_FALSE(inner) << c.hour;
        EXPECT_EQ(inner.error().kind(), c.error.kind()) << inner.error().debug();
        EXPECT_EQ(inner.error().lead(), c.error.lead()) << inner.error().debug();
        // Only the value needs a tolerance, because the time is turned into seconds and back into
        // hours.
        EXPECT_NEAR(inner.error().value(), c.error.value(), 1e-9) << inner.error().debug();
        auto outer = wind_source_sample(shifted, c.lat, c.lon, at(c.hour));
        ASSERT_FALSE(outer) << c.hour;
        // Exact equality: an offset must neither shift the reported value nor wrap the error in
        // another.
        EXPECT_EQ(outer.error(), inner.error());
    }
}

// Read many times at one time, every kind gives what a single read gives, to the bit, and the
// same refusals.
TEST(WindAtTime, ReadsAsASingleSampleDoes) {
    const wind::SharedRun run = run_of(6, {0, 1, 3, 5}, [](std::uint32_t lead) {
        return lead == 5 ? Knots{3, -10} : lead == 1 ? Knots{-50, 7} : Knots{-10, 2};
    });
    const WindSource direct = WindSource::run(run);
    // The offset is at full strength until 08Z, at half at 08:30 and gone from 09Z on, so the
    // hours below meet it in all three states.
    for (const WindSource& source : {direct, blend_source({run}), WindSource::offset(direct, 3600.0, 5, 10, at(8))}) {
        // The run covers 06Z to 11Z; 5.0 and 11.5 lie outside it on purpose.
        for (double hour : {5.0, 6.0, 6.25, 7.0, 8.5, 11.0, 11.5}) {
            // Creating the reader for a time outside the source is allowed; the refusal comes from
            // sample, for each place asked.
            const WindAtTime reader(source, at(hour));
            for (auto [lat, lon] : {std::pair{9.5, 1.5}, std::pair{9.1, 2.9}, std::pair{10.5, 1.5}}) {
                const auto want = wind_source_sample(source, lat, lon, at(hour));
                const auto got = reader.sample(lat, lon);
                ASSERT_EQ(bool(got), bool(want)) << hour << " " << lat;
                if (!want) {
                    EXPECT_EQ(got.error(), want.error());
                    continue;
                }
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got->twd), std::bit_cast<std::uint64_t>(want->twd));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got->tws), std::bit_cast<std::uint64_t>(want->tws));
            }
        }
    }
}

// A northerly of 12 kt turned to come from 355 degrees exactly.
WindSource from_355() {
    return WindSource::offset(WindSource::run(steady_run(0, hours_range(0, 24), {0, -12})), std::nullopt, 0, 355, 0);
}

TEST(WindSourceSample, OffsetWrapsTheDirection) {
    const WindSource inner = from_355();
    const WindReading base = *wind_source_sample(inner, 9, 1, at(3));
    // The exact comparisons in the tests using this source rest on this: the inner direction is
    // 355 with no rounding error.
    ASSERT_EQ(base.twd, 355);
    struct Case {
        double twd_offset;
        double twd;
    };
    // The sum is brought into [0, 360) however many turns it is off: 355 + 1000 = 1355, less 1080
    // is 275, and 355 - 1000 = -645, plus 720 is 75. The sums are exact in a double, so no
    // tolerance is needed.
    for (const Case& c :
         {Case{10, 5}, Case{5, 0}, Case{4.5, 359.5}, Case{-5, 350}, Case{-355, 0}, Case{-356, 359}, Case{-715, 0},
          Case{365, 0}, Case{366, 1}, Case{1000, 275}, Case{-1000, 75}, Case{-1075, 0}}) {
        auto got = wind_source_sample(WindSource::offset(inner, std::nullopt, 0, c.twd_offset, 0), 9, 1, at(3));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->twd, c.twd) << c.twd_offset;
        // 355 - 355 and 355 - 715 end on a whole turn. A floating-point remainder keeps the sign
        // of its dividend, so -360 could come out as -0.
        EXPECT_FALSE(std::signbit(got->twd)) << c.twd_offset;
        EXPECT_EQ(got->tws, base.tws) << c.twd_offset;
    }
}

TEST(WindSourceSample, OffsetFadesOutToTheInnerAnswer) {
    const WindSource inner = from_355();
    const double start = at(6);
    struct Case {
        std::optional<double> fade;  // seconds
        double hour;
        double tws_offset, twd_offset;
        std::optional<double> g;  // the share of the offset applied; none: the inner answer as it is
        double twd;
    };
    // The share is 1 up to the start at 06Z and then falls evenly to 0 over the fade. With 6 h,
    // 10:30 gives 1 - 4.5 / 6 = 0.25, so 20 degrees become 5 and 355 wraps to 0. Without a fade
    // the start does not matter. A zero or negative fade applies in full up to and at the start
    // and is gone a second later.
    for (const Case& c : {
             Case{std::nullopt, 2, 5, 10, 1, 5},
             Case{std::nullopt, 20, 5, 10, 1, 5},
             Case{std::nullopt, 20, -20, 10, 1, 5},  // never below 0 kt
             Case{6 * 3600.0, 5, 5, 10, 1, 5},
             Case{6 * 3600.0, 6, 5, 10, 1, 5},
             Case{6 * 3600.0, 9, 5, 10, 0.5, 0},
             Case{6 * 3600.0, 9, -20, 10, 0.5, 0},  // 12 - 10 kt
             Case{6 * 3600.0, 10.5, -20, 20, 0.25, 0},
             Case{6 * 3600.0, 12, 5, 10, std::nullopt, 355},
             Case{6 * 3600.0, 20, 5, 10, std::nullopt, 355},
             Case{7200.0, 7, 5, 10, 0.5, 0},
             Case{7200.0, 8, 5, 10, std::nullopt, 355},
             Case{0.0, 5, 5, 10, 1, 5},
             Case{0.0, 6, 5, 10, 1, 5},
             Case{0.0, 6 + 1.0 / 3600, 5, 10, std::nullopt, 355},
             Case{-3600.0, 6, 5, 10, 1, 5},
             Case{-3600.0, 6 + 1.0 / 3600, 5, 10, std::nullopt, 355},
         }) {
        const std::string what = std::to_string(c.fade.value_or(-1)) + " at " + std::to_string(c.hour);
        const WindReading base = *wind_source_sample(inner, 9, 1, at(c.hour));
        auto got =
            wind_source_sample(WindSource::offset(inner, c.fade, c.tws_offset, c.twd_offset, start), 9, 1, at(c.hour));
        ASSERT_TRUE(got) << what;
        EXPECT_EQ(got->twd, c.twd) << what;
        // After the fade the inner speed must come back exactly, not just closely, so this case is
        // compared without tolerance.
        if (!c.g) {
            EXPECT_EQ(got->tws, base.tws) << what;
            continue;
        }
        // The share is applied before the limit at 0: 12 - 20 gives 0, but at half share 12 - 10
        // gives 2.
        EXPECT_NEAR(got->tws, std::max(base.tws + *c.g * c.tws_offset, 0.0), 1e-12) << what;
    }
}

TEST(WindSourceSample, OffsetOverABlend) {
    const WindSource blend = blend_source({steady_run(0, hours_range(0, 24), {-10, 0})});
    auto got = wind_source_sample(WindSource::offset(blend, std::nullopt, 2, -100, 0), 9, 1, at(4.5));
    ASSERT_TRUE(got);
    // 90 - 100 = -10 wraps to 350. The tolerance covers the 16-bit storage of the wind and the
    // float arithmetic.
    EXPECT_NEAR(got->twd, 350, 1e-4);
    EXPECT_NEAR(got->tws, 12, 1e-3);
}

TEST(WindSourceSpan, OfEachKind) {
    const wind::SharedRun long_run = steady_run(12, {0, 6, 384}, {1, 0});
    const wind::SharedRun late_leads = steady_run(6, {3, 9}, {1, 0});
    // The runs cover 03Z to 12Z and 06Z to 09Z. The blend's span runs from the earliest start to
    // the latest end, here 03Z to 12Z.
    const WindSource blend = blend_source({steady_run(0, hours_range(3, 12), {1, 0}), steady_run(6, {0, 3}, {1, 0})});
    struct Case {
        const char* what;
        WindSource source;
        TimeSpan span;
    };
    // An empty blend spans from plus to minus infinity, so no time lies in it and joining it with
    // another span by minimum and maximum changes nothing. An offset reports its inner span
    // whatever its fade or start: beginning at hour 100 does not move it.
    for (const Case& c : {
             Case{"run of 384 h", WindSource::run(long_run), {at(12), at(12) + 1382400}},
             Case{"run from lead 3", WindSource::run(late_leads), {at(9), at(15)}},
             Case{"blend", blend, {at(3), at(12)}},
             Case{"empty blend", WindSource::blend(std::make_shared<const RunBlend>()), {kInf, -kInf}},
             Case{"offset", WindSource::offset(blend, 3600.0, 5, 5, at(100)), {at(3), at(12)}},
             Case{"offsets",
                  WindSource::offset(WindSource::offset(WindSource::run(late_leads), std::nullopt, 1, 1, 0), 0.0, 1, 1,
                                     0),
                  {at(9), at(15)}},
         }) {
        EXPECT_EQ(c.source.span(), c.span) << c.what;
    }
}

TEST(WindSource, KindsAndSharedRecords) {
    const wind::SharedRun run = steady_run(0, {0}, {1, 0});
    const WindSource direct = WindSource::run(run);
    EXPECT_EQ(direct.kind(), WindSource::Kind::Run);
    // The source points at the very run it was given, with no copy of the values. Asking for a
    // kind it does not hold gives null, so callers check the kind or the pointer first.
    EXPECT_EQ(direct.as_run(), run.get());
    EXPECT_EQ(direct.as_blend(), nullptr);
    const WindSource offset = WindSource::offset(direct, 60.0, 1, 2, 3);
    ASSERT_EQ(offset.kind(), WindSource::Kind::Offset);
    const WindSource copy = offset;  // shares the record
    EXPECT_EQ(copy.as_offset(), offset.as_offset());
    // The run is still the same object when reached through the offset, so wrapping a source costs
    // no second copy of its data.
    EXPECT_EQ(offset.as_offset()->inner.as_run(), run.get());
    EXPECT_EQ(blend_source({run}).kind(), WindSource::Kind::Blend);
}

}  // namespace
}  // namespace mrv::wind
