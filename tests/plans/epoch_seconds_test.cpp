/*
 * Checks the conversion between seconds since 1970 held as doubles and instants, in both
 * directions. Going in, seconds are rounded to the millisecond, and values no instant can hold
 * become the epoch itself. Coming out, an instant gives two numbers, one with its fraction and one
 * in whole seconds.
 */
#include "plans/epoch_seconds.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace mrv::plans {
namespace {

// Halves round away from zero: -0.0005 s is -0.5 ms and becomes -1 ms, hence the 59.999 of the day
// before.
TEST(FromEpochSeconds, NearestMillisecond) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0004, "1970-01-01T00:00:00Z"},
        {1.0005, "1970-01-01T00:00:01.001Z"},
        {-0.0005, "1969-12-31T23:59:59.999Z"},
        {-1.25, "1969-12-31T23:59:58.750Z"},
        {1789000000.5, "2026-09-10T00:26:40.500Z"},
        {std::nan(""), "1970-01-01T00:00:00Z"},
        {std::numeric_limits<double>::infinity(), "1970-01-01T00:00:00Z"},
        {-1e300, "1970-01-01T00:00:00Z"},
        {1e16, "1970-01-01T00:00:00Z"},  // past what a time holds
    };
    for (const auto& [seconds, want] : cases) EXPECT_EQ(rfc3339(from_epoch_seconds(seconds)), want) << seconds;
}

TEST(EpochSeconds, WithAndWithoutTheFraction) {
    // The whole seconds are rounded down, not toward zero: -0.25 gives -1, not 0. Quarters are
    // exact in binary, so plain equality is fair here.
    const std::vector<std::tuple<Instant, double, double>> cases = {
        {Instant{}, 0.0, 0.0},
        {Instant(std::chrono::milliseconds(1789000000250)), 1789000000.25, 1789000000.0},
        {Instant(std::chrono::milliseconds(-250)), -0.25, -1.0},
    };
    for (const auto& [t, precise, whole] : cases) {
        const EpochSeconds got = epoch_seconds(t);
        EXPECT_EQ(got.precise, precise) << rfc3339(t);
        EXPECT_EQ(got.whole, whole) << rfc3339(t);
    }
    // A fraction of .123 has no exact double, yet doubles of this size lie about 0.24 microseconds
    // apart, so rounding to the nearest millisecond gives the same instant back.
    const Instant t = Instant(std::chrono::milliseconds(1789000000123));
    EXPECT_EQ(from_epoch_seconds(epoch_seconds(t).precise), t);
}

}  // namespace
}  // namespace mrv::plans
