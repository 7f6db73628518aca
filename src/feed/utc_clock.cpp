/*
 * Adds elapsed steady-clock time to a fixed start, so changes to the system clock cannot move an
 * anchored clock; without an anchor it reads the system clock.
 */
#include "feed/utc_clock.hpp"

namespace mrv::feed {

UtcClock UtcClock::starting_at(Instant start) {
    UtcClock c;
    c.anchor_ = Anchor{start, std::chrono::steady_clock::now()};
    return c;
}

Instant UtcClock::now() const {
    if (!anchor_) return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    const auto elapsed = std::chrono::steady_clock::now() - anchor_->at;
    return anchor_->start + std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
}

// Floor, not a cast: -0.5 s becomes -1 s.
std::chrono::sys_seconds UtcClock::now_seconds() const { return std::chrono::floor<std::chrono::seconds>(now()); }

}  // namespace mrv::feed
