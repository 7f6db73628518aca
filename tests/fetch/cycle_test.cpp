/*
 * Checks the text and time handling of forecast cycles: parsing a text into a UTC time, writing a
 * time back as text, and rounding any instant down to a cycle hour. Parsing and rounding are
 * table-driven, so each row of a table runs as a test of its own through one shared body. Accepted
 * and refused texts go through separate suites, and a refused row compares the whole error chain,
 * so rewording a parser message means changing the rows here too.
 */
#include "fetch/cycle.hpp"

#include <gtest/gtest.h>
#include "fetch/fetch_cases.hpp"

namespace mrv::fetch {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

struct CycleCase {
    std::string text;
    sys_seconds want;
};

class ParseCycleAccepts : public testing::TestWithParam<CycleCase> {};

TEST_P(ParseCycleAccepts, GivesTheHourOfTheDate) {
    auto got = parse_cycle(GetParam().text);
    // Stops the test before the result is dereferenced; the error is only read when the parse
    // failed.
    ASSERT_TRUE(got) << got.error().chain();
    EXPECT_EQ(*got, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Forms, ParseCycleAccepts,
                         testing::Values(CycleCase{"2026091006", sys_days{2026y / 9 / 10} + 6h},
                                         CycleCase{"2026-09-10T06", sys_days{2026y / 9 / 10} + 6h},
                                         CycleCase{"2026-09-10T18Z", sys_days{2026y / 9 / 10} + 18h},
                                         CycleCase{"2026-09-10 12", sys_days{2026y / 9 / 10} + 12h},
                                         CycleCase{" \t2026-09-10T00\n", sys_days{2026y / 9 / 10}},
                                         CycleCase{"\u00a02026091000\u3000", sys_days{2026y / 9 / 10}},
                                         CycleCase{"2026/09/10 06h", sys_days{2026y / 9 / 10} + 6h},
                                         CycleCase{"2024-02-29T18", sys_days{2024y / 2 / 29} + 18h}));

using testing_support::RefusalCase;

class ParseCycleRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(ParseCycleRefuses, WithItsMessage) {
    auto got = parse_cycle(GetParam().text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().chain(), GetParam().chain);
}

// The date is checked as a calendar date, so 29 February passes in 2024 above but fails in 2025
// here. Hour 24 is refused rather than carried into the next day.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseCycleRefuses,
    testing::Values(RefusalCase{"202609100600", "bad cycle 202609100600: expected YYYYMMDDHH or YYYY-MM-DDTHH"},
                    RefusalCase{"2026-09-10", "bad cycle 2026-09-10: expected YYYYMMDDHH or YYYY-MM-DDTHH"},
                    RefusalCase{"", "bad cycle : expected YYYYMMDDHH or YYYY-MM-DDTHH"},
                    // The message quotes the text as it came, white space and all.
                    RefusalCase{" 2026091003 ", "bad cycle  2026091003 : cycle hour must be 00, 06, 12 or 18, got 03"},
                    RefusalCase{"2026091005", "bad cycle 2026091005: cycle hour must be 00, 06, 12 or 18, got 05"},
                    RefusalCase{"2026091024", "bad cycle 2026091024: cycle hour must be 00, 06, 12 or 18, got 24"},
                    RefusalCase{"2026131000", "bad date in 2026131000: 2026-13-10 is not a calendar date"},
                    RefusalCase{"2026-02-30T00", "bad date in 2026-02-30T00: 2026-02-30 is not a calendar date"},
                    RefusalCase{"2025-02-29T18", "bad date in 2025-02-29T18: 2025-02-29 is not a calendar date"},
                    // A bad date is reported before a bad hour.
                    RefusalCase{"2026000003", "bad date in 2026000003: 2026-00-00 is not a calendar date"}));

// The written form, with T and Z, is one that parse_cycle also accepts.
TEST(CycleText, WritesDateAndHour) {
    EXPECT_EQ(cycle_text(sys_days{2026y / 9 / 10} + 6h), "2026-09-10T06Z");
    EXPECT_EQ(cycle_text(sys_days{1999y / 12 / 31} + 18h), "1999-12-31T18Z");
}

struct FloorCase {
    // Nanoseconds let a row sit just below a boundary: 12h - 1ns must still give 06.
    sys_time<nanoseconds> t;
    sys_seconds want;
};

class FloorToCycle : public testing::TestWithParam<FloorCase> {};

TEST_P(FloorToCycle, RoundsDownToSixHours) { EXPECT_EQ(floor_to_cycle(GetParam().t), GetParam().want); }

// A time exactly on a cycle hour stays as it is. One hour before 1970 is -3600 s: truncating
// toward zero would give 0, the first cycle of 1970, while the row wants -21600 s, 18:00 the day
// before.
INSTANTIATE_TEST_SUITE_P(
    Times, FloorToCycle,
    testing::Values(FloorCase{sys_days{2026y / 9 / 10} + 5h + 59min + 59s + 900ms, sys_days{2026y / 9 / 10}},
                    FloorCase{sys_days{2026y / 9 / 10} + 6h, sys_days{2026y / 9 / 10} + 6h},
                    FloorCase{sys_days{2026y / 9 / 10} + 23h + 59min, sys_days{2026y / 9 / 10} + 18h},
                    FloorCase{sys_days{2026y / 9 / 10} + 12h - 1ns, sys_days{2026y / 9 / 10} + 6h},
                    // Before 1970 the rounding still goes toward the past.
                    FloorCase{sys_days{1970y / 1 / 1} - 1h, sys_days{1969y / 12 / 31} + 18h},
                    FloorCase{sys_days{1970y / 1 / 1} - 1ns, sys_days{1969y / 12 / 31} + 18h},
                    FloorCase{sys_days{1970y / 1 / 1}, sys_days{1970y / 1 / 1}}));

TEST(FloorToCycle, TakesWholeSecondTimesToo) {
    const sys_seconds t = sys_days{2026y / 1 / 1} + 17h + 59min;
    EXPECT_EQ(floor_to_cycle(t), sys_days{2026y / 1 / 1} + 12h);
}

}  // namespace
}  // namespace mrv::fetch
