/*
 * Takes a pending signal with a zero-length poll before looking at the duration, and goes to a
 * blocking worker only when there is time left to wait.
 */
#include "feed/wait_or_wake.hpp"

#include <functional>

#include "fetch/transfer_loop.hpp"

namespace mrv::feed {

fetch::Task<WaitEnd> wait_or_wake(FeedState& state, std::chrono::nanoseconds duration) {
    if (state.wake.wait_for(std::chrono::nanoseconds(0))) co_return WaitEnd::woken;
    if (duration <= std::chrono::nanoseconds(0)) co_return WaitEnd::elapsed;
    // Held by reference, so the state must outlive the wait.
    WakeSignal& wake = state.wake;
    const bool woken = co_await fetch::TransferLoop::current().blocking(
        std::function<bool()>([&wake, duration] { return wake.wait_for(duration); }));
    co_return woken ? WaitEnd::woken : WaitEnd::elapsed;
}

}  // namespace mrv::feed
