#pragma once
// The instants the api's tests start from, defined once for every file of the suite.
#include <chrono>

#include "base/time_forms.hpp"

namespace mrv::api::testing_support {

// 2026-09-10 12:00:00 UTC, on the hour, in seconds.
inline constexpr double kT0 = 1'789'041'600;

}  // namespace mrv::api::testing_support

namespace mrv::api::test {

// 2026-09-10 13:00 UTC: where the served routers' clocks start.
inline const Instant kNow = std::chrono::sys_days(std::chrono::year(2026) / 9 / 10) + std::chrono::hours(13);

}  // namespace mrv::api::test
