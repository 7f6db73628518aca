/*
 * Checks both directions between whole UTC seconds and their text. Writing is tested on either
 * side of 1970, and reading on accepted spellings and on refused ones with their exact messages.
 */
#include "fetch/time_text.hpp"

#include <gtest/gtest.h>

namespace mrv::fetch {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

TEST(TimeText, WritesWholeSecondsInUtc) {
    EXPECT_EQ(time_text(sys_days{2025y / 6 / 1} + 12h), "2025-06-01T12:00:00Z");
    // This time is -1 second from the epoch, so the day has to be rounded down. Rounding toward
    // zero would give 1970-01-01.
    EXPECT_EQ(time_text(sys_days{1969y / 12 / 31} + 23h + 59min + 59s), "1969-12-31T23:59:59Z");
}

struct ReadCase {
    std::string text;
    sys_seconds want;
};

class ParseTimeAccepts : public testing::TestWithParam<ReadCase> {};

TEST_P(ParseTimeAccepts, InUtc) {
    auto got = parse_time_text(GetParam().text);
    ASSERT_TRUE(got) << got.error().chain();
    EXPECT_EQ(*got, GetParam().want);
}

const sys_seconds kNoon = sys_days{2025y / 6 / 1} + 12h;

// An offset is subtracted to reach UTC: 14:00+02:00 and 09:30-02:30 are both 12:00, and
// 01:00+13:00 on 2 June falls back to noon on 1 June. A fraction is dropped, not rounded, so
// .999999999 stays in the same second.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTimeAccepts,
    testing::Values(ReadCase{"2025-06-01T12:00:00Z", kNoon}, ReadCase{"2025-06-01t12:00:00z", kNoon},
                    ReadCase{"2025-06-01 12:00:00Z", kNoon}, ReadCase{"2025-06-01T12:00:00.999999999Z", kNoon},
                    ReadCase{"2025-06-01T14:00:00+02:00", kNoon}, ReadCase{"2025-06-01T09:30:00-02:30", kNoon},
                    ReadCase{"2025-06-02T01:00:00+13:00", kNoon},
                    ReadCase{"2024-02-29T00:00:00Z", sys_days{2024y / 2 / 29}}));

struct RefusalCase {
    std::string text;
    std::string message;
};

class ParseTimeRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(ParseTimeRefuses, WithItsMessage) {
    auto got = parse_time_text(GetParam().text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().chain(), GetParam().message);
}

// A time without a zone is refused as too short instead of being taken as UTC. 29 February 2025
// has valid characters but is no date, so it counts as out of range.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTimeRefuses,
    testing::Values(RefusalCase{"2025-06-01T12", "premature end of input"},
                    RefusalCase{"", "premature end of input"},
                    RefusalCase{"2025-06-01T12:00:00", "premature end of input"},
                    RefusalCase{"2025-06-01X12:00:00Z", "input contains invalid characters"},
                    RefusalCase{"2025-06-01T12:00:00.Z", "input contains invalid characters"},
                    RefusalCase{"2025-06-01T12:00Z", "input contains invalid characters"},
                    RefusalCase{"2025-06-01T12:00:00Z ", "trailing input"},
                    RefusalCase{"2025-02-29T12:00:00Z", "input is out of range"},
                    RefusalCase{"2025-06-01T24:00:00Z", "input is out of range"},
                    RefusalCase{"2025-06-01T12:00:00+24:00", "input is out of range"},
                    RefusalCase{"2025-06-01T12:00:00+0200", "input contains invalid characters"}));

}  // namespace
}  // namespace mrv::fetch
