/*
 * Checks how durations and UTC times are written and how RFC 3339 texts are read. Expected times
 * are built from calendar dates, either as an Instant with fractions or as whole seconds with a
 * wider range of years. Two parsers are covered: parse_rfc3339, whose results are checked by
 * writing them out again with rfc3339, and parse_rfc3339_seconds, whose results are compared as
 * time points. Refusals are matched by their full error text, so the wording is part of what is
 * tested.
 */
#include "base/time_forms.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace mrv {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Builds a UTC time from calendar fields. The time of day is added as durations, so 18 and 30 give
// 18:30 on that date.
Instant at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s);
}

TEST(TimeForms, Durations) {
    // Durations are written in seconds alone, so 5400 s is not split into hours, and zero has its
    // own form, P0D. The sign goes before the P. The last entry is the lowest 64-bit count, which
    // has no positive counterpart, so the magnitude cannot be had by simply negating it.
    const std::pair<nanoseconds, const char*> table[] = {
        {5400s, "PT5400S"},      {0s, "P0D"},
        {-1500ms, "-PT1.5S"},    {-500ms, "-PT0.5S"},
        {1ns, "PT0.000000001S"}, {1250ms, "PT1.25S"},
        {-21600s, "-PT21600S"},  {-60s, "-PT60S"},
        {1500ms, "PT1.5S"},      {nanoseconds(std::numeric_limits<std::int64_t>::min()), "-PT9223372036.854775808S"},
    };
    for (const auto& [d, text] : table) EXPECT_EQ(iso_duration(d), text);
}

TEST(TimeForms, WrittenTimes) {
    const Instant t = at(2026, 9, 10, 6);
    EXPECT_EQ(cycle_text(t), "2026-09-10T06Z");
    // The hour is cut, not rounded: 06:59 still belongs to 06Z.
    EXPECT_EQ(cycle_text(t + 59min), "2026-09-10T06Z");
    // Before 1970 the count is negative, here -1800 s. Cutting towards zero would give
    // 1970-01-01T00Z, so the hour has to be rounded down.
    EXPECT_EQ(cycle_text(at(1969, 12, 31, 23, 30)), "1969-12-31T23Z");
    EXPECT_EQ(rfc3339(at(2026, 9, 10, 18, 30)), "2026-09-10T18:30:00Z");
    EXPECT_EQ(rfc3339(at(2026, 9, 10, 18, 30), UtcSuffix::plus_zero), "2026-09-10T18:30:00+00:00");
    EXPECT_EQ(rfc3339(t + 123ms), "2026-09-10T06:00:00.123Z");
    // Fractions are written in groups of three digits, as many as the value needs: 120 ms keeps
    // its last zero, 123456 us takes six digits and 1 ns takes nine.
    EXPECT_EQ(rfc3339(t + 120ms), "2026-09-10T06:00:00.120Z");
    EXPECT_EQ(rfc3339(t + 123456us), "2026-09-10T06:00:00.123456Z");
    EXPECT_EQ(rfc3339(t + 1ns), "2026-09-10T06:00:00.000000001Z");
    // Half a second before the epoch is second -1 plus 500 ms, so the fraction stays positive.
    EXPECT_EQ(rfc3339(Instant(-500ms)), "1969-12-31T23:59:59.500Z");
    EXPECT_EQ(utc_seconds_text(t), "2026-09-10 06:00:00 UTC");
    EXPECT_EQ(utc_seconds_text(t + 250ms), "2026-09-10 06:00:00.250 UTC");
    // 90 s after 06:00 is 06:01:30, and the seconds are dropped.
    EXPECT_EQ(utc_minutes_text(t + 90s), "2026-09-10 06:01 UTC");
}

// Whole-second times, as GRIB reference times and stored cycles are, whose years may lie
// beyond an Instant's.
TEST(TimeForms, WrittenWholeSeconds) {
    const sys_seconds t = sys_days(2026y / 9 / 10) + 6h;
    EXPECT_EQ(utc_seconds_text(t), "2026-09-10 06:00:00 UTC");
    EXPECT_EQ(cycle_text(t), "2026-09-10T06Z");
    EXPECT_EQ(rfc3339(sys_seconds(sys_days(2025y / 6 / 1) + 12h)), "2025-06-01T12:00:00Z");
    EXPECT_EQ(rfc3339(sys_seconds(sys_days(1969y / 12 / 31) + 23h + 59min + 59s)), "1969-12-31T23:59:59Z");
    const sys_seconds far = sys_days(9999y / 12 / 31) + 18h + 30min;
    EXPECT_EQ(rfc3339(far), "9999-12-31T18:30:00Z");
    EXPECT_EQ(cycle_text(far), "9999-12-31T18Z");
    // 32767 is the largest year std::chrono::year can hold, and it is written with all five
    // digits.
    EXPECT_EQ(utc_seconds_text(sys_seconds(sys_days(32767y / 1 / 1))), "32767-01-01 00:00:00 UTC");
    EXPECT_EQ(utc_seconds_text(sys_seconds(sys_days(1600y / 3 / 1) + 1s)), "1600-03-01 00:00:01 UTC");
}

TEST(TimeForms, Rfc3339IsReadWithAnyOffset) {
    // The offset is subtracted to reach UTC: 20:30 at +02:00 is 18:30, and 18:30:00.5 at -01:30 is
    // 20:00:00.5. Second 60 rolls over into the next midnight, and digits past the nanosecond are
    // cut.
    const std::pair<const char*, const char*> table[] = {
        {"2026-09-10T18:30:00Z", "2026-09-10T18:30:00Z"},
        {"2026-09-10t18:30:00z", "2026-09-10T18:30:00Z"},
        {"2026-09-10 18:30:00Z", "2026-09-10T18:30:00Z"},
        {"2026-09-10T20:30:00+02:00", "2026-09-10T18:30:00Z"},
        {"2026-09-10T18:30:00.5-01:30", "2026-09-10T20:00:00.500Z"},
        {"2026-09-10T00:30:00+01:00", "2026-09-09T23:30:00Z"},
        {"2016-12-31T23:59:60Z", "2017-01-01T00:00:00Z"},
        {"2026-09-10T18:30:00.1234567891234Z", "2026-09-10T18:30:00.123456789Z"},
        {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
        {"1969-07-20T20:17:40Z", "1969-07-20T20:17:40Z"},
    };
    for (const auto& [text, utc] : table) {
        auto t = parse_rfc3339(text);
        ASSERT_TRUE(t.has_value()) << text << ": " << t.error().chain();
        EXPECT_EQ(rfc3339(*t), utc) << text;
    }
}

TEST(TimeForms, Rfc3339Refusals) {
    // The error tells where reading stopped. "NOW" is too short for a four-digit year and counts
    // as ended early, whereas "tomorrow" is long enough and fails on its letters. Fields of the
    // right shape but an impossible value are out of range, such as 29 February in 2026, which is
    // not a leap year. Year 3000 is refused here, though parse_rfc3339_seconds takes it.
    const std::pair<const char*, const char*> table[] = {
        {"", "premature end of input"},
        {"2026-09-10", "premature end of input"},
        {"2026-09-10T18:30", "premature end of input"},
        {"2026-09-10T18:30:00", "premature end of input"},
        {"2026-09-10T18:30:00.", "premature end of input"},
        {"2026-09-10T18:30:00+02", "premature end of input"},
        {"2026-9-10T18:30:00Z", "input contains invalid characters"},
        {"2026-09-10X18:30:00Z", "input contains invalid characters"},
        {"2026-09-10T18:30:00.Z", "input contains invalid characters"},
        {"2026-09-10T18:30:00+0200", "input contains invalid characters"},
        {"NOW", "premature end of input"},
        {"tomorrow", "input contains invalid characters"},
        {"2026091006", "input contains invalid characters"},
        {"2026-02-29T00:00:00Z", "input is out of range"},
        {"2026-13-01T00:00:00Z", "input is out of range"},
        {"2026-09-10T24:00:00Z", "input is out of range"},
        {"2026-09-10T18:60:00Z", "input is out of range"},
        {"2026-09-10T18:30:00+24:00", "input is out of range"},
        {"2026-09-10T18:30:00+02:60", "input is out of range"},
        {"3000-01-01T00:00:00Z", "input is out of range"},
        {"2026-09-10T18:30:00Zx", "trailing input"},
        {"2026-09-10T18:30:00+02:00 ", "trailing input"},
    };
    for (const auto& [text, why] : table) {
        auto t = parse_rfc3339(text);
        ASSERT_FALSE(t.has_value()) << text;
        EXPECT_EQ(t.error().chain(), why) << text;
    }
}

// Times read to the second, the way texts that this program wrote are read back: a leap second
// refused, a fraction dropped, every four-digit year.
TEST(TimeForms, Rfc3339SecondsAccepts) {
    const sys_seconds noon = sys_days(2025y / 6 / 1) + 12h;
    // Several offsets lead to the same noon: 09:30 at -02:30 and 01:00 the next day at +13:00. A
    // dropped fraction moves the time down even before 1970, so 23:59:59.5 on the last day of 1969
    // gives 23:59:59 and not the epoch.
    const std::pair<const char*, sys_seconds> table[] = {
        {"2025-06-01T12:00:00Z", noon},
        {"2025-06-01t12:00:00z", noon},
        {"2025-06-01 12:00:00Z", noon},
        {"2025-06-01T12:00:00.999999999Z", noon},
        {"2025-06-01T14:00:00+02:00", noon},
        {"2025-06-01T09:30:00-02:30", noon},
        {"2025-06-02T01:00:00+13:00", noon},
        {"2024-02-29T00:00:00Z", sys_days(2024y / 2 / 29)},
        {"1969-12-31T23:59:59.5Z", sys_days(1969y / 12 / 31) + 23h + 59min + 59s},
        {"3000-01-01T00:00:00Z", sys_days(3000y / 1 / 1)},
        {"9999-12-31T23:59:59Z", sys_days(9999y / 12 / 31) + 23h + 59min + 59s},
        {"0000-01-01T00:00:00Z", sys_days(0y / 1 / 1)},
    };
    for (const auto& [text, want] : table) {
        auto t = parse_rfc3339_seconds(text, LeapSecond::refuse);
        ASSERT_TRUE(t.has_value()) << text << ": " << t.error().chain();
        EXPECT_EQ(*t, want) << text;
    }
}

TEST(TimeForms, Rfc3339SecondsRefusals) {
    // Second 60 is refused whatever the offset, while the other errors use the same texts as
    // parse_rfc3339. "12:00Z" fails on its Z, which stands where a colon is expected.
    const std::pair<const char*, const char*> table[] = {
        {"2025-06-01T12", "premature end of input"},
        {"", "premature end of input"},
        {"2025-06-01T12:00:00", "premature end of input"},
        {"2025-06-01X12:00:00Z", "input contains invalid characters"},
        {"2025-06-01T12:00:00.Z", "input contains invalid characters"},
        {"2025-06-01T12:00Z", "input contains invalid characters"},
        {"2025-06-01T12:00:00Z ", "trailing input"},
        {"2025-02-29T12:00:00Z", "input is out of range"},
        {"2025-06-01T24:00:00Z", "input is out of range"},
        {"2025-06-01T12:00:00+24:00", "input is out of range"},
        {"2025-06-01T12:00:00+0200", "input contains invalid characters"},
        {"2016-12-31T23:59:60Z", "input is out of range"},
        {"2025-06-01T13:59:60+02:00", "input is out of range"},
    };
    for (const auto& [text, why] : table) {
        auto t = parse_rfc3339_seconds(text, LeapSecond::refuse);
        ASSERT_FALSE(t.has_value()) << text;
        EXPECT_EQ(t.error().chain(), why) << text;
    }
}

TEST(TimeForms, Rfc3339SecondsTakesALeapSecondWhenAsked) {
    // With the second argument left out, a leap second is accepted and becomes the first second of
    // the next day.
    auto t = parse_rfc3339_seconds("2016-12-31T23:59:60Z");
    ASSERT_TRUE(t.has_value()) << t.error().chain();
    EXPECT_EQ(*t, sys_seconds(sys_days(2017y / 1 / 1)));
}

}  // namespace
}  // namespace mrv
