#pragma once
// The instant the plans' tests start from.

namespace mrv::plans::fixture {

// 2026-09-10 12:00:00 UTC, a whole minute.
inline constexpr double kT0 = 1'789'041'600;

}  // namespace mrv::plans::fixture
