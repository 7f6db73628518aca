/*
 * Keeps one flag under a mutex, so several signals given before a wait merge into a single
 * wake-up.
 */
#include "feed/wake_signal.hpp"

namespace mrv::feed {

void WakeSignal::signal() {
    {
        std::lock_guard held(mutex_);
        pending_ = true;
    }
    cv_.notify_all();
}

bool WakeSignal::wait_for(std::chrono::nanoseconds timeout) {
    std::unique_lock held(mutex_);
    const bool woken = cv_.wait_for(held, timeout, [this] { return pending_; });
    pending_ = false;
    return woken;
}

}  // namespace mrv::feed
