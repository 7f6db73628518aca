/*
 * Splits an instant into floored and fractional double seconds, and turns double seconds back into
 * an instant by way of a millisecond count.
 */
#include "plans/epoch_seconds.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace mrv::plans {

EpochSeconds epoch_seconds(Instant t) {
    // Flooring keeps the remainder non-negative before 1970: -0.25 s becomes -1 s and 750 000 000
    // ns.
    const auto secs = std::chrono::floor<std::chrono::seconds>(t);
    const auto nanos = (t - secs).count();  // 0 to 999 999 999
    const double whole = static_cast<double>(secs.time_since_epoch().count());
    return {whole + static_cast<double>(nanos) * 1e-9, whole};
}

Instant from_epoch_seconds(double seconds) {
    const double ms = std::round(seconds * 1000.0);
    std::int64_t count = 0;
    // 2^63 is exact as a double: anything at or past it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    // Converting such a double to an integer is undefined, so it is caught before the cast.
    if (std::isnan(ms)) {
        count = 0;
    } else if (ms >= kLimit) {
        count = std::numeric_limits<std::int64_t>::max();
    } else if (ms < -kLimit) {
        count = std::numeric_limits<std::int64_t>::min();
    } else {
        count = static_cast<std::int64_t>(ms);
    }
    std::int64_t nanos = 0;
    // Saturated counts overflow here, so infinities also give the epoch.
    if (__builtin_mul_overflow(count, std::int64_t{1'000'000}, &nanos)) return Instant{};
    return Instant(std::chrono::nanoseconds(nanos));
}

}  // namespace mrv::plans
