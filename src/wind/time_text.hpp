#pragma once
// The written forms of times and spans in the run's messages.
#include <chrono>
#include <string>

namespace mrv::wind {

using UtcTime = std::chrono::sys_seconds;

// "2026-09-10 06:00:00 UTC"
std::string utc_text(UtcTime t);
// "2026-09-10T06Z"
std::string cycle_text(UtcTime t);
// ISO 8601 counted in seconds: "PT5400S", "-PT60S", "P0D", "PT1.5S".
std::string iso_duration(std::chrono::nanoseconds span);

}  // namespace mrv::wind
