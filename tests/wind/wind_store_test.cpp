/*
 * Checks the wind run store and the three rules for picking a run from it: which cycle is due,
 * which run is in force at a moment, and which run is the best newest one. cycle_run() builds
 * small but valid runs, which the tests insert in chosen orders and then look up by cycle. The
 * selection rules run as tables of cases, in which hours count from kDay and an empty `want` means
 * that no run may come back.
 */
#include "wind/wind_store.hpp"

#include <optional>

#include <gtest/gtest.h>

namespace mrv::wind {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

const sys_days kDay = year(2026) / 9 / 10;

// A tiny run of a cycle whose last lead is `last` (leads 0 and `last`, or 0 alone).
Run cycle_run(UtcTime cycle, std::uint32_t last = 6, std::int16_t mark = 0) {
    // A zero `last` must not be pushed, as lead 0 would then stand twice in the list.
    std::vector<std::uint32_t> leads{0};
    if (last > 0) leads.push_back(last);
    const LatLonGrid grid{2, 1, 0, 0, 1, 1};
    // The grid has two points, so the arrays need two values per lead: with last = 6 there are two
    // leads and four values. `mark` fills the first array, which lets a test tell apart two runs
    // of the same cycle by u[0].
    auto run = check_leads(cycle, grid, leads, std::vector<std::int16_t>(2 * leads.size(), mark),
                           std::vector<std::int16_t>(2 * leads.size(), 0), std::nullopt);
    EXPECT_TRUE(run) << run.error().chain();
    return *run;
}

std::vector<UtcTime> cycles_of(const WindStore& store) {
    std::vector<UtcTime> out;
    for (const SharedRun& r : store.runs()) out.push_back(r->cycle);
    return out;
}

// The cycles go in as 12, 0, 6, 6, so neither the order nor the single 06Z entry can come from the
// order of the calls. The marks 1 and 2 show that the later insert wins.
TEST(WindStore, InsertKeepsCyclesSortedAndOneRunPerCycle) {
    WindStore store(6h);
    store.insert(cycle_run(kDay + 12h));
    store.insert(cycle_run(kDay + 0h));
    store.insert(cycle_run(kDay + 6h, 6, 1));
    auto second = store.insert(cycle_run(kDay + 6h, 6, 2));
    EXPECT_EQ(cycles_of(store), (std::vector<UtcTime>{kDay + 0h, kDay + 6h, kDay + 12h}));
    ASSERT_TRUE(store.get(kDay + 6h));
    // This compares the pointers: get() must hand out the very run that insert() returned, not an
    // equal copy.
    EXPECT_EQ(store.get(kDay + 6h), second);
    EXPECT_EQ(store.get(kDay + 6h)->u[0], 2);
    EXPECT_FALSE(store.get(kDay + 18h));
}

TEST(WindStore, RemovedRunLivesOnWhileHeld) {
    WindStore store(6h);
    store.insert(cycle_run(kDay + 0h));
    SharedRun held = store.insert(cycle_run(kDay + 6h));
    store.insert(cycle_run(kDay + 12h));
    store.remove(kDay + 6h);
    store.remove(kDay + 18h);  // not there: nothing happens
    EXPECT_EQ(cycles_of(store), (std::vector<UtcTime>{kDay + 0h, kDay + 12h}));
    EXPECT_EQ(held->cycle, kDay + 6h);
    // A count of one proves that the store dropped its own reference on removal and that the
    // test's handle alone keeps the run alive.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(DueCycle, FloorsTheTimeLessTheDelay) {
    // 11:59 less 6 h is 05:59, which floors to 00Z; one minute later the difference is exactly
    // 06:00 and 06Z is due.
    EXPECT_EQ(due_cycle(kDay + 11h + 59min, 6h), kDay + 0h);
    EXPECT_EQ(due_cycle(kDay + 12h, 6h), kDay + 6h);
    // To the nanosecond: one before 12:00 is still 00Z's time.
    EXPECT_EQ(due_cycle(Instant(kDay + 12h) - 1ns, 6h), kDay + 0h);
    EXPECT_EQ(due_cycle(kDay + 12h, 6h + 1ns), kDay + 0h);
    // 02:00 less 6 h is 20:00 on the previous day, which floors to 18Z there, six hours before
    // kDay.
    EXPECT_EQ(due_cycle(kDay + 2h, 6h), kDay - 6h);  // into the day before
    // A negative delay looks ahead: 02:00 plus 6 h is 08:00, which floors to 06Z.
    EXPECT_EQ(due_cycle(kDay + 2h, -6h), kDay + 6h);
}

struct ScheduledCase {
    const char* name;
    std::vector<int> cycle_hours;  // of the runs in the store, after kDay
    nanoseconds delay;
    nanoseconds at;  // after kDay
    std::optional<int> want;  // hour of the run given
};

class ScheduledRun : public ::testing::TestWithParam<ScheduledCase> {};

TEST_P(ScheduledRun, GivesTheRunInForce) {
    const auto& c = GetParam();
    // The delay goes in through the store, since scheduled_run() takes no delay of its own.
    WindStore store(c.delay);
    for (int h : c.cycle_hours) store.insert(cycle_run(kDay + hours(h)));
    SharedRun got = scheduled_run(store, Instant(kDay) + c.at);
    if (!c.want) {
        EXPECT_FALSE(got);
        return;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(got->cycle, kDay + hours(*c.want));
}

// In the gap case, 23:00 less 6 h is 17:00, so 12Z is due but absent; 18Z is still too new and the
// answer falls back to 00Z. When no stored cycle is due, the oldest is expected rather than
// nothing, so just the empty store gives no run.
INSTANTIATE_TEST_SUITE_P(Cases, ScheduledRun,
                         ::testing::Values(ScheduledCase{"just_before_06z_is_due", {0, 6}, 6h, 11h + 59min, 0},
                                           ScheduledCase{"06z_due_at_noon", {0, 6}, 6h, 12h, 6},
                                           ScheduledCase{"one_nanosecond_before_noon", {0, 6}, 6h, 12h - 1ns, 0},
                                           ScheduledCase{"newest_due_wins_later", {0, 6}, 6h, 30h, 6},
                                           ScheduledCase{"none_due_gives_the_oldest", {12}, 6h, 12h, 12},
                                           ScheduledCase{"none_due_of_two", {12, 18}, 6h, 1h, 12},
                                           ScheduledCase{"a_gap_skips_to_the_older", {0, 18}, 6h, 23h, 0},
                                           ScheduledCase{"no_delay", {0, 6}, 0h, 6h, 6},
                                           ScheduledCase{"empty_store", {}, 6h, 12h, std::nullopt}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

struct NewestCase {
    const char* name;
    std::vector<std::pair<int, std::uint32_t>> runs;  // cycle hour, last lead
    std::optional<int> want;
};

class NewestRun : public ::testing::TestWithParam<NewestCase> {};

// A run counts as long enough when its last lead is at least 48 h. Among those the newest wins,
// and if none is long enough the newest of the short ones is taken.
TEST_P(NewestRun, PrefersTheNewestThatReachesTwoDays) {
    const auto& c = GetParam();
    WindStore store(6h);
    for (auto [h, last] : c.runs) store.insert(cycle_run(kDay + hours(h), last));
    SharedRun got = newest_run(store);
    if (!c.want) {
        EXPECT_FALSE(got);
        return;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(got->cycle, kDay + hours(*c.want));
}

// The leads 47 and 48 sit on either side of the limit: with 47 the older 00Z run is kept, with 48
// the 06Z run takes over. In the middle case 12Z reaches 3 h and is passed over for 06Z with 120
// h.
INSTANTIATE_TEST_SUITE_P(Cases, NewestRun,
                         ::testing::Values(NewestCase{"newer_still_arriving", {{0, 384}, {6, 47}}, 0},
                                           NewestCase{"newer_reaches_48", {{0, 384}, {6, 48}}, 6},
                                           NewestCase{"none_reaches_two_days", {{0, 47}, {6, 0}}, 6},
                                           NewestCase{"older_short_newer_long", {{0, 12}, {6, 384}}, 6},
                                           NewestCase{"middle_one", {{0, 384}, {6, 120}, {12, 3}}, 6},
                                           NewestCase{"empty_store", {}, std::nullopt}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace mrv::wind
