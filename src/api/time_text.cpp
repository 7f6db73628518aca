/*
 * Converts between seconds since 1970 held as doubles and Instants; the text form goes through the
 * same checked conversion.
 */
#include "api/time_text.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

namespace mrv::api {

std::optional<Instant> instant_of_seconds(double seconds) {
    // An Instant holds 64-bit nanoseconds: about 292 years either side of 1970.
    constexpr double kLimit = 9.2e9;
    // Tested before the cast below, because casting a double that int64 cannot hold is undefined.
    if (!std::isfinite(seconds) || std::abs(seconds) >= kLimit) return std::nullopt;
    const auto ms = static_cast<std::int64_t>(std::round(seconds * 1000.0));
    return Instant(std::chrono::milliseconds(ms));
}

std::string time_text(double seconds) {
    const std::optional<Instant> t = instant_of_seconds(seconds);
    return rfc3339(t ? *t : Instant{});
}

double seconds_of(Instant t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

}  // namespace mrv::api
