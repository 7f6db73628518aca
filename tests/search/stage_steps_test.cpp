/*
 * Checks the small calculations that shape one stage, without running a search. They give the step
 * for the elapsed time, the end of the stage on the clock, the cut at a night window's edge, the
 * number of sectors and the split into pieces. Times are whole seconds, which a double holds
 * exactly, so the clock tests compare for equality.
 */
#include "search/internal/stage_loop.hpp"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::search {
namespace {

// 2026-09-10 00:00:00 UTC.
constexpr double kDay = 1'788'998'400;
// Hours may pass 24 to reach the next day, so at(30, 30) is 06:30. Since kDay is midnight UTC,
// whole hours from it are also whole multiples of 3600.
double at(int h, int m, double s = 0) { return kDay + h * 3600.0 + m * 60.0 + s; }

TEST(StageLoopSteps, TierStepByElapsedTime) {
    const SearchSettings s;
    struct Case {
        double elapsed, step;
    };
    // A tier's end belongs to the next tier: at 21'599 s the step is still 600, at 21'600 s it is
    // 1'200.
    const std::vector<Case> cases = {
        {0, 600}, {21'599, 600}, {21'600, 1'200}, {86'399, 1'200}, {86'400, 3'600}, {1e9, 3'600},
    };
    for (const Case& c : cases) EXPECT_EQ(tier_step(s.steps, c.elapsed), c.step) << c.elapsed;
    // With no tiers the step falls back to 1'800 s. When the last tier has a finite end, its step
    // goes on past that end.
    EXPECT_EQ(tier_step({}, 0), 1'800);
    const std::vector<StepTier> closed = {{3'600, 300}, {7'200, 900}};
    EXPECT_EQ(tier_step(closed, 10'000), 900);
}

TEST(StageLoopSteps, StagesEndOnTheClock) {
    const SearchSettings s;
    const double limit = at(23, 0);
    struct Case {
        const char* name;
        double t, start, tier, next;
    };
    // The end is the next multiple of the step on the clock, not t plus the step: from 16:10 a
    // 20-minute tier ends at 16:20, after ten minutes.
    const std::vector<Case> cases = {
        {"first step 600 from 10:07:30", at(10, 7, 30), at(10, 7, 30), 600, at(10, 10)},
        {"a start on a boundary moves a whole step", at(10, 10), at(10, 10), 600, at(10, 20)},
        {"later stages take the tier step", at(10, 10), at(10, 7, 30), 1'200, at(10, 20)},
        {"a 20-minute tier from 16:10", at(16, 10), at(10, 7, 30), 1'200, at(16, 20)},
        {"capped at the limit", at(22, 50), at(10, 0), 3'600, limit},
    };
    for (const Case& c : cases) EXPECT_EQ(aligned_next(c.t, c.start, c.tier, s, limit), c.next) << c.name;

    SearchSettings no_first = s;
    // Without a first step the tier applies from the start, so 10:07:30 goes to the next full
    // hour.
    no_first.first_step = 0;
    EXPECT_EQ(aligned_next(at(10, 7, 30), at(10, 7, 30), 3'600, no_first, limit), at(11, 0));
}

TEST(StageLoopSteps, NightWindowsCutStages) {
    // Hourly steps, a window from 22:30 to 06:30 the next day, orders limited.
    const std::vector<NightWindow> windows = {{at(22, 30), at(30, 30)}};
    const std::optional<NightRule> night = NightRule{windows, 2};
    struct Case {
        double t, next_on_clock, next;
        bool in_night;
        std::uint64_t levels;
    };
    // A stage is cut at a window edge only if the edge lies strictly between its ends. Inside the
    // night, a limit of 2 orders needs 3 levels, for 0, 1 and 2 changes made, but a stage that
    // ends with the window needs just one because the count no longer matters after it.
    const std::vector<Case> cases = {
        {at(22, 0), at(23, 0), at(22, 30), false, 1},
        {at(22, 30), at(23, 0), at(23, 0), false, 1},  // not strictly after the start
        {at(23, 0), at(24, 0), at(24, 0), true, 3},
        {at(29, 0), at(30, 0), at(30, 0), true, 3},
        {at(30, 0), at(31, 0), at(30, 30), true, 1},  // ends with the window, not before it
        {at(30, 30), at(31, 0), at(31, 0), false, 1},
    };
    for (const Case& c : cases) {
        const double next = night_boundary(windows, c.t, c.next_on_clock);
        EXPECT_EQ(next, c.next) << (c.t - kDay) / 3600;
        const NightFlags f = night_flags(night, c.t, next, 5, false);
        EXPECT_EQ(f.in_night, c.in_night) << (c.t - kDay) / 3600;
        EXPECT_EQ(f.levels, c.levels) << (c.t - kDay) / 3600;
    }
    // The first stage of a search whose start holds no order has no night flags.
    EXPECT_FALSE(night_flags(night, at(23, 0), at(24, 0), 0, true).in_night);
    // The same first stage does get its night flags when the start holds an order.
    EXPECT_TRUE(night_flags(night, at(23, 0), at(24, 0), 0, false).in_night);
    // A night without a limit counts no levels.
    const NightFlags any = night_flags(NightRule{windows, std::nullopt}, at(23, 0), at(24, 0), 3, false);
    EXPECT_TRUE(any.in_night);
    EXPECT_FALSE(any.limits_orders);
    EXPECT_EQ(any.levels, 1u);
}

TEST(StageLoopSteps, SectorsGrowAndScaleWithShortSteps) {
    SearchSettings s;
    s.sectors = 1'000;
    s.sector_growth = 10;
    s.max_sectors = 1'100;
    s.sector_step = 600;
    struct Case {
        std::uint64_t isochrones;
        double step;
        std::uint64_t sectors;
    };
    // Growth is added and capped first, then multiplied by sector_step / step, held between 1 and
    // 4. After 50 isochrones 1'000 + 500 is capped to 1'100, and a 300 s step doubles that to
    // 2'200. Longer steps never reduce the number.
    const std::vector<Case> cases = {
        {0, 600, 1'000},         {3, 1'200, 1'030}, {50, 3'600, 1'100},  // capped before scaling
        {0, 300, 2'000},         {50, 300, 2'200},  // doubled, past the cap
        {0, 60, 4'000},  // at most 4 times
        {0, 600.0000005, 1'000},  // within the margin
    };
    for (const Case& c : cases) EXPECT_EQ(stage_sectors(s, c.isochrones, c.step), c.sectors) << c.step;
}

TEST(StageLoopSteps, PiecesOfAStep) {
    struct Case {
        double step, substep;
        std::uint64_t count;
        double length;
    };
    // A step is split into the fewest equal pieces no longer than the substep: 5'000 s gives two
    // of 2'500 s, not 3'600 and 1'400. An excess of half a microsecond adds no piece, and a
    // substep of 0 means no split.
    const std::vector<Case> cases = {
        {10'800, 3'600, 3, 3'600}, {3'600, 3'600, 1, 3'600}, {3'600.0000005, 3'600, 1, 3'600.0000005},
        {5'000, 3'600, 2, 2'500},  {7'200, 0, 1, 7'200},
    };
    for (const Case& c : cases) {
        const StagePieces p = stage_pieces(c.step, c.substep);
        EXPECT_EQ(p.count, c.count) << c.step;
        EXPECT_DOUBLE_EQ(p.length, c.length) << c.step;
    }
}

}  // namespace
}  // namespace mrv::search
