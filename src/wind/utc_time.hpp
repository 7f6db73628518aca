#pragma once
// The runs' times: whole seconds in UTC, as GRIB reference times are. Their texts are base's
// (cycle_text, utc_seconds_text, iso_duration).
#include <chrono>
#include <string>

#include "base/time_forms.hpp"

namespace mrv::wind {

using UtcTime = std::chrono::sys_seconds;

// "2026-09-10 06:00:00 UTC": utc_seconds_text under the name the run builder still calls.
inline std::string utc_text(UtcTime t) { return utc_seconds_text(t); }

}  // namespace mrv::wind
