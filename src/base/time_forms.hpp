#pragma once
// Times in UTC and the texts that write and read them.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace mrv {

// An instant in UTC, to the nanosecond (years 1678 to 2261).
using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

// An ISO 8601 duration counted in seconds: "PT5400S", "-PT1.5S", "P0D" for zero; the fraction
// only when there are nanoseconds, without trailing zeros.
std::string iso_duration(std::chrono::nanoseconds duration);

// The time rounded down (toward the past, also before 1970) to 00, 06, 12 or 18 UTC of its
// day, with any fraction of a second dropped.
template <class Duration>
std::chrono::sys_seconds floor_to_cycle(std::chrono::sys_time<Duration> t) {
    return std::chrono::time_point_cast<std::chrono::seconds>(
        std::chrono::floor<std::chrono::duration<std::int64_t, std::ratio<21600>>>(t));
}

// A forecast cycle, "%Y-%m-%dT%HZ": "2026-09-10T06Z".
std::string cycle_text(Instant t);
// The same for a time in whole seconds, whose years reach beyond an Instant's.
std::string cycle_text(std::chrono::sys_seconds t);

enum class UtcSuffix { z, plus_zero };

// RFC 3339 in UTC with seconds: "2026-09-10T18:30:00Z" (or "+00:00"), the fraction of a second
// only when it is not zero, in 3, 6 or 9 digits (milliseconds, microseconds, nanoseconds).
std::string rfc3339(Instant t, UtcSuffix suffix = UtcSuffix::z);
std::string rfc3339(std::chrono::sys_seconds t, UtcSuffix suffix = UtcSuffix::z);

// "2026-09-10 06:00:00 UTC", with the fraction of a second as rfc3339 writes it.
std::string utc_seconds_text(Instant t);
std::string utc_seconds_text(std::chrono::sys_seconds t);

// "2026-09-10 06:00 UTC".
std::string utc_minutes_text(Instant t);

// What a reader makes of second 60 (a leap second).
enum class LeapSecond { next_minute, refuse };

// An RFC 3339 date and time with its offset ("2026-09-10T20:30:00+02:00", "...Z"), as an
// instant in UTC. "T" may also be "t" or a blank and "Z" may be "z"; second 60 is read as the
// first second of the next minute; fraction digits beyond the ninth are dropped. The errors
// name what is wrong: "input contains invalid characters", "premature end of input",
// "input is out of range", "trailing input".
Result<Instant> parse_rfc3339(std::string_view text);

// The same reading to whole seconds, any fraction dropped (toward the past), for every year
// from 0000 to 9999. With LeapSecond::refuse, second 60 is "input is out of range": for texts
// that this program wrote itself, where a leap second can only be damage.
Result<std::chrono::sys_seconds> parse_rfc3339_seconds(std::string_view text,
                                                       LeapSecond leap = LeapSecond::next_minute);

}  // namespace mrv
