#pragma once
// The runs' times: whole seconds in UTC, as GRIB reference times are. Their texts are base's
// (cycle_text, utc_seconds_text, iso_duration).
#include <chrono>

#include "base/time_forms.hpp"

namespace mrv::wind {

using UtcTime = std::chrono::sys_seconds;

}  // namespace mrv::wind
