#pragma once
// A cycle: the start of a model run, a UTC time on a whole hour. Read from the page and the
// settings as "YYYYMMDDHH" or "YYYY-MM-DDTHH", written "%Y-%m-%dT%HZ".
#include <chrono>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/time_forms.hpp"

namespace mrv::fetch {

// An ordinary UTC time, so the time arithmetic of every caller applies to it directly.
using Cycle = std::chrono::sys_seconds;

inline constexpr std::chrono::seconds kCycleSpacing{21600};

// Any text holding exactly ten ASCII digits (date then hour; everything else is skipped) whose
// hour is 00, 06, 12 or 18.
Result<Cycle> parse_cycle(std::string_view text);

// The cycle written "%Y-%m-%dT%HZ", e.g. 2026-09-10T06Z.
std::string cycle_text(Cycle cycle);

// The time rounded down to 00, 06, 12 or 18 UTC of its day (kept in base, where the wind
// store reaches it too).
using mrv::floor_to_cycle;

}  // namespace mrv::fetch
