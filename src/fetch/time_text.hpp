#pragma once
// UTC times as text: the RFC 3339 form with whole seconds ("2025-06-01T12:00:00Z") that the
// catalogue stores, its strict reader, and the hour form of a run ("2026-09-10T06Z").
#include <chrono>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace mrv::fetch {

// "YYYY-MM-DDTHH:MM:SSZ". Every such text has the same width, so text order is time order.
std::string time_text(std::chrono::sys_seconds t);

// "YYYY-MM-DDTHHZ"; minutes and seconds are not written.
std::string hour_text(std::chrono::sys_seconds t);

// Strict RFC 3339: date, "T", "t" or " ", HH:MM:SS, an optional fraction (dropped), then "Z",
// "z" or a numeric offset "+HH:MM" / "-HH:MM"; the result is in UTC.
Result<std::chrono::sys_seconds> parse_time_text(std::string_view text);

}  // namespace mrv::fetch
