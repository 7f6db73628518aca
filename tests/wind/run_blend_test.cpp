#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "support/wind_source_fixture.hpp"
#include "wind/run_blend.hpp"

namespace mrv::wind {
namespace {

using namespace wind_fixture;
using wind::SampleError;
using Kind = SampleError::Kind;

constexpr auto kDelay = std::chrono::hours(6);

RunBlend blend_of(std::vector<wind::SharedRun> runs, std::uint32_t step = 3) {
    auto blend = RunBlend::make(std::move(runs), kDelay, step);
    if (!blend) throw std::runtime_error(blend.error().chain());
    return std::move(*blend);
}

// 00Z, 06Z and 12Z, each with hourly leads 0 to 24: easterly 10, 20 and 30 kt, except that the
// 06Z run has 50 kt at its lead 7 (13:00), which only an hourly step reads.
RunBlend three_runs(std::uint32_t step = 3) {
    return blend_of({steady_run(0, hours_range(0, 24), {-10, 0}),
                     run_of(6, hours_range(0, 24),
                            [](std::uint32_t lead) {
                                return Knots{lead == 7 ? -50 : -20, 0};
                            }),
                     steady_run(12, hours_range(0, 24), {-30, 0})},
                    step);
}

struct InForce {
    double hour;
    std::optional<int> run;  // cycle hour of the run in force; none when no run covers the time
    std::optional<int> previous;
    double previous_weight;
};

void expect_in_force(const RunBlend& blend, const InForce& c) {
    const std::optional<RunsInForce> got = blend.runs_at(at(c.hour));
    ASSERT_EQ(got.has_value(), c.run.has_value()) << c.hour;
    if (!got) return;
    EXPECT_EQ(blend.runs()[got->run]->cycle, kDay + hours(*c.run)) << c.hour;
    ASSERT_EQ(got->previous.has_value(), c.previous.has_value()) << c.hour;
    if (!got->previous) return;
    EXPECT_EQ(blend.runs()[*got->previous]->cycle, kDay + hours(*c.previous)) << c.hour;
    EXPECT_DOUBLE_EQ(got->previous_weight, c.previous_weight) << c.hour;
}

TEST(RunBlendMake, SortsByCycleAndSettlesDelayAndStep) {
    auto a = steady_run(0, {0}, {1, 0}), b = steady_run(6, {0}, {2, 0}), c = steady_run(12, {0}, {3, 0});
    auto blend = RunBlend::make({c, a, b}, std::chrono::milliseconds(21'600'999), 0);
    ASSERT_TRUE(blend) << blend.error().chain();
    EXPECT_EQ(blend->runs(), (std::vector<wind::SharedRun>{a, b, c}));
    EXPECT_EQ(blend->delay(), 21600);
    EXPECT_EQ(blend->blend(), 10800);
    EXPECT_EQ(blend->step(), 1u);
    // Whole seconds are taken toward zero, below zero too.
    EXPECT_EQ(RunBlend::make({a}, std::chrono::milliseconds(-1500), 3)->delay(), -1);
}

TEST(RunBlendMake, Refusals) {
    auto a = steady_run(0, {0}, {1, 0}), b = steady_run(6, {0}, {2, 0});
    auto a_again = steady_run(0, {0, 3}, {5, 0});
    struct Case {
        std::vector<wind::SharedRun> runs;
        const char* message;
    };
    for (const Case& c : {Case{{}, "one run at least"}, Case{{a, b, a_again}, "two runs of one cycle"}}) {
        auto blend = RunBlend::make(c.runs, kDelay, 3);
        ASSERT_FALSE(blend);
        EXPECT_EQ(blend.error().chain(), c.message);
        EXPECT_FALSE(RunBlend::shared(c.runs, kDelay, 3));
    }
}

TEST(RunBlendRunsAt, NewRunsComeInForceAfterTheDelayAndBlendInOverThreeHours) {
    const RunBlend blend = three_runs();
    for (const InForce& c : {
             InForce{-1.0 / 3600, std::nullopt, std::nullopt, 0},
             InForce{5, 0, std::nullopt, 0},  // nothing in force yet: the oldest run that covers it
             InForce{6, 0, std::nullopt, 0},  // in force, but nothing older to blend out
             InForce{11.5, 0, std::nullopt, 0},
             InForce{12, 6, 0, 1},
             InForce{13.5, 6, 0, 0.5},
             InForce{14.75, 6, 0, 1.0 / 12},
             InForce{15, 6, std::nullopt, 0},
             InForce{18, 12, 6, 1},  // the newest older run, not the oldest
             InForce{19.5, 12, 6, 0.5},
             InForce{26, 12, std::nullopt, 0},
             InForce{36, 12, std::nullopt, 0},
             InForce{36 + 1.0 / 3600, std::nullopt, std::nullopt, 0},
         }) {
        expect_in_force(blend, c);
    }
}

TEST(RunBlendRunsAt, OnlyRunsThatCoverTheTimeTakePart) {
    // 00Z ends at 12:30; 06Z comes in force at 12:00.
    const RunBlend short_old =
        blend_of({steady_run(0, {0, 6, 12}, {-10, 0}), steady_run(6, hours_range(0, 24), {-20, 0})});
    for (const InForce& c : {InForce{12, 6, 0, 1}, InForce{12.5, 6, std::nullopt, 0}}) {
        expect_in_force(short_old, c);
    }
    // 00Z, in force, ends at 03:00; 06Z covers 08:00 but is not in force before 12:00.
    const RunBlend gap = blend_of({steady_run(0, {0, 3}, {-10, 0}), steady_run(6, hours_range(0, 24), {-20, 0})});
    for (const InForce& c : {InForce{3, 0, std::nullopt, 0}, InForce{4, std::nullopt, std::nullopt, 0},
                             InForce{6, 6, std::nullopt, 0}, InForce{8, 6, std::nullopt, 0}}) {
        expect_in_force(gap, c);
    }
    // A blend of one run is never blended, before its delay or after.
    const RunBlend one = blend_of({steady_run(6, hours_range(0, 12), {-10, 0})});
    for (const InForce& c : {InForce{7, 6, std::nullopt, 0}, InForce{12, 6, std::nullopt, 0},
                             InForce{13, 6, std::nullopt, 0}, InForce{5, std::nullopt, std::nullopt, 0}}) {
        expect_in_force(one, c);
    }
}

TEST(RunBlendSample, BetweenWindSteps) {
    struct Case {
        std::uint32_t step;
        double hour;
        double tws;  // easterly throughout
    };
    for (const Case& c : {
             Case{3, 12, 10},  // on the grid: 00Z alone (weight 1)
             Case{3, 13.5, 15},  // the mean of 12:00 (00Z) and 15:00 (06Z alone)
             Case{3, 13, 10 + 10.0 / 3},  // the 06Z lead at 13:00 is not a step time
             Case{3, 16.5, 20},  // 18:00 is 12Z with all its weight on 06Z
             Case{1, 13, 50 - 40 * 2.0 / 3},  // 06Z's 50 kt with 00Z weighing 2/3
             Case{1, 13.5, (50 - 40 * 2.0 / 3 + 20 - 10.0 / 3) / 2},
             Case{1, 19, 30 - 10 * 2.0 / 3},
             Case{3, 36, 30},  // the last lead, read from one step time
             // Steps of 2 h: 14:00 (06Z, 00Z weighing 1/3) and 16:00 (06Z alone).
             Case{2, 15, (20 - 10.0 / 3 + 20) / 2},
         }) {
        const RunBlend blend = three_runs(c.step);
        auto got = blend.sample(9.5, 1.5, at(c.hour));
        ASSERT_TRUE(got) << c.step << " " << c.hour << ": " << got.error().message();
        EXPECT_NEAR(got->tws, c.tws, 1e-3) << c.step << " " << c.hour;
        EXPECT_NEAR(got->twd, 90, 1e-4) << c.step << " " << c.hour;
    }
}

TEST(RunBlendSample, TheSpeedIsTheLengthOfTheBlendedVector) {
    // A northerly and an easterly of 10 kt, each read alone on either side of a 3 h step.
    const RunBlend blend =
        blend_of({steady_run(0, hours_range(0, 24), {0, -10}), steady_run(6, hours_range(0, 24), {-10, 0})});
    auto got = blend.sample(9, 2, at(13.5));
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->twd, 45, 1e-4);
    EXPECT_NEAR(got->tws, std::sqrt(50.0), 1e-3);  // not 10
}

TEST(RunBlendSample, ErrorsOfTheRunsAndOfTimesNoRunCovers) {
    const RunBlend blend = three_runs();
    struct Case {
        double lat, lon, hour;
        SampleError error;
    };
    for (const Case& c : {
             Case{9.5, 1.5, -1.0 / 3600, SampleError::before_first_lead(-1.0 / 3600, 0)},
             Case{9.5, 1.5, -30, SampleError::before_first_lead(-30, 0)},
             Case{9.5, 1.5, 37, SampleError::after_last_lead(37, 36)},
             // 36:00 is covered but the next step time, 39:00, is not.
             Case{9.5, 1.5, 36 + 1.0 / 3600, SampleError::after_last_lead(36 + 1.0 / 3600, 36)},
             Case{95, 1.5, 12, SampleError::bad_latitude(95)}, Case{7.5, 1.5, 12, SampleError::bad_latitude(7.5)},
             Case{9.5, 5, 12, SampleError::outside_grid(5)},
             Case{9.5, -1, 999, SampleError::outside_grid(-1)},  // the place is checked before the time
         }) {
        auto got = blend.sample(c.lat, c.lon, at(c.hour));
        ASSERT_FALSE(got) << c.hour;
        EXPECT_EQ(got.error().kind(), c.error.kind()) << got.error().debug();
        EXPECT_EQ(got.error().lead(), c.error.lead()) << got.error().debug();
        EXPECT_NEAR(got.error().value(), c.error.value(), 1e-9) << got.error().debug();
    }
}

TEST(RunBlendSample, RunsOnAnotherGridLocateThePlaceOnTheirOwn) {
    // 06Z on a grid from 1 E to 3 E, 10 N to 9 N, its easterly growing by 10 kt a degree of longitude.
    const wind::LatLonGrid east{3, 2, 10, 1, 1, 1};
    const RunBlend blend =
        blend_of({steady_run(0, hours_range(0, 24), {-10, 0}), run_at_points(
                                                                   6, hours_range(0, 24),
                                                                   [](std::uint32_t, std::uint32_t, std::uint32_t col) {
                                                                       return Knots{-10.0 * (1 + col), 0};
                                                                   },
                                                                   east)});
    auto got = blend.sample(9.5, 2.5, at(15));
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_NEAR(got->tws, 25, 1e-3);
    // West of the second grid: 00Z alone reads it, 06Z refuses it.
    auto early = blend.sample(9.5, 0.5, at(6));
    ASSERT_TRUE(early);
    EXPECT_NEAR(early->tws, 10, 1e-3);
    auto late = blend.sample(9.5, 0.5, at(15));
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), SampleError::outside_grid(0.5));
}

TEST(RunBlendSample, AtOneStepTimeTheBlendOfThatTime) {
    const RunBlend blend = three_runs();
    const wind::GridCell cell = *blend.runs().front()->locate(9.5, 1.5);
    auto uv = blend.sample_at(9.5, 1.5, cell, at(13.5), at(13.5));
    ASSERT_TRUE(uv);
    EXPECT_NEAR(uv->u / 0.514444f, -15, 1e-3);  // 06Z's 20 kt half blended with 00Z's 10 kt
    // The time asked for, not the step time, is counted in the error.
    auto late = blend.sample_at(9.5, 1.5, cell, at(39), at(38));
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), SampleError::after_last_lead(38, 36));
}

TEST(RunBlend, EmptyCoversNothing) {
    const RunBlend empty;
    EXPECT_EQ(empty.span(),
              (TimeSpan{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}));
    EXPECT_FALSE(empty.runs_at(at(0)));
    EXPECT_TRUE(empty.segments(at(0), at(6)).empty());
    auto got = empty.sample(9.5, 1.5, at(0));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind(), Kind::BeforeFirstLead);
}

TEST(RunBlendSegments, PiecesOfAWindow) {
    const RunBlend blend = three_runs();
    const auto cycle = [](int h) { return kDay + hours(h); };
    struct Case {
        double from, to;
        std::vector<WindSegment> pieces;
    };
    const std::optional<wind::UtcTime> none;
    for (const Case& c : {
             Case{1, 5, {{at(1), at(5), none, cycle(0)}}},
             Case{10,
                  17,
                  {{at(10), at(12), none, cycle(0)},
                   {at(12), at(15), cycle(0), cycle(6)},
                   {at(15), at(17), none, cycle(6)}}},
             Case{0,
                  36,
                  {{at(0), at(12), none, cycle(0)},
                   {at(12), at(15), cycle(0), cycle(6)},
                   {at(15), at(18), none, cycle(6)},
                   {at(18), at(21), cycle(6), cycle(12)},
                   {at(21), at(36), none, cycle(12)}}},
             Case{-5, 2, {{at(0), at(2), none, cycle(0)}}},
             Case{30, 50, {{at(30), at(36), none, cycle(12)}}},
             Case{40, 50, {}},
             Case{13, 13, {{at(13), at(13), cycle(0), cycle(6)}}},
             Case{37, 37, {}},
         }) {
        EXPECT_EQ(blend.segments(at(c.from), at(c.to)), c.pieces) << c.from << " to " << c.to;
    }
}

}  // namespace
}  // namespace mrv::wind
