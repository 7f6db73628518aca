/*
 * Checks that a duration text, a whole number with an optional unit, becomes a count of seconds or
 * a refusal with an exact message. One table holds accepted texts and the other refused ones, each
 * with its own test body. The two tables meet at the 64-bit limit, with the largest hour count
 * that fits in one and the next in the other.
 */
#include "fetch/duration_text.hpp"

#include <gtest/gtest.h>
#include "fetch/fetch_cases.hpp"

namespace mrv::fetch {
namespace {

struct DurationCase {
    std::string text;
    std::uint64_t seconds;
};

class ParseDurationAccepts : public testing::TestWithParam<DurationCase> {};

TEST_P(ParseDurationAccepts, InWholeSeconds) {
    auto got = parse_duration(GetParam().text);
    ASSERT_TRUE(got) << got.error().chain();
    EXPECT_EQ(got->count(), GetParam().seconds);
}

// A number without a unit counts seconds, and leading zeros do not make it octal. The last row is
// the largest hour count that fits: 5124095576030431 * 3600 = 18446744073709551600, 15 below the
// 64-bit maximum.
INSTANTIATE_TEST_SUITE_P(Texts, ParseDurationAccepts,
                         testing::Values(DurationCase{"300", 300}, DurationCase{"5 m", 300}, DurationCase{"1h", 3600},
                                         DurationCase{"2min", 120}, DurationCase{" 10 s ", 10}, DurationCase{"7sec", 7},
                                         DurationCase{"0m", 0}, DurationCase{"007", 7},
                                         DurationCase{"18446744073709551615", 18446744073709551615u},
                                         DurationCase{"5124095576030431h", 5124095576030431u * 3600}));

using testing_support::RefusalCase;

class ParseDurationRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(ParseDurationRefuses, WithItsMessage) {
    auto got = parse_duration(GetParam().text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().chain(), GetParam().chain);
}

// Only one number with one unit is taken, so 1h30m is refused and not summed, and units are
// case-sensitive. A sign is not part of the number, hence the empty integer text for +5. In the
// last two rows the wrapped products would be 3584 s and 44 s.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDurationRefuses,
    testing::Values(
        RefusalCase{"1h30m", "bad duration unit in 1h30m (s, m, h)"},
        RefusalCase{"1.5h", "bad duration unit in 1.5h (s, m, h)"},
        RefusalCase{"5M", "bad duration unit in 5M (s, m, h)"},
        RefusalCase{"10S", "bad duration unit in 10S (s, m, h)"},
        RefusalCase{"2 hours", "bad duration unit in 2 hours (s, m, h)"},
        RefusalCase{" 3 d", "bad duration unit in  3 d (s, m, h)"},
        RefusalCase{"+5", "bad duration +5: cannot parse an integer from an empty text"},
        RefusalCase{"h", "bad duration h: cannot parse an integer from an empty text"},
        RefusalCase{"", "bad duration : cannot parse an integer from an empty text"},
        RefusalCase{"123456789012345678901",
                    "bad duration 123456789012345678901: 123456789012345678901 is too large (at most "
                    "18446744073709551615)"},
        // A product past 64 bits would wrap to a short pause.
        RefusalCase{"5124095576030432h", "bad duration 5124095576030432h: 5124095576030432 h is beyond 64-bit seconds"},
        RefusalCase{"307445734561825861 min",
                    "bad duration 307445734561825861 min: 307445734561825861 min is beyond 64-bit seconds"}));

}  // namespace
}  // namespace mrv::fetch
