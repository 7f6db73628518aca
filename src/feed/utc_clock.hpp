#pragma once
// The API's one UTC clock. The real clock by default; tests and the headless server start it at
// a fixed instant, from which it runs on at the pace of the monotonic clock.
#include <chrono>
#include <optional>

#include "base/time_forms.hpp"

namespace mrv::feed {

class UtcClock {
public:
    // The system's clock.
    UtcClock() = default;
    // A clock that reads `start` now and runs on from there.
    static UtcClock starting_at(Instant start);

    [[nodiscard]] Instant now() const;
    // Whole seconds, the fraction dropped toward the past.
    [[nodiscard]] std::chrono::sys_seconds now_seconds() const;

private:
    struct Anchor {
        Instant start;
        std::chrono::steady_clock::time_point at;
    };
    std::optional<Anchor> anchor_;
};

}  // namespace mrv::feed
