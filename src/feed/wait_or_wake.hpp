#pragma once
// The fetch loop's wait between turns: a time-out raced against the plan's wake signal.
#include <chrono>

#include "feed/feed_state.hpp"
#include "fetch/task.hpp"

namespace mrv::feed {

enum class WaitEnd { elapsed, woken };

// Ends `woken` when the wake signal is given (a signal already pending wins, even over a zero
// wait), else `elapsed` once the duration has passed. Runs on the loop's TransferLoop; the wait
// itself sits on the loop's worker thread, so the loop's thread stays free.
fetch::Task<WaitEnd> wait_or_wake(FeedState& state, std::chrono::nanoseconds duration);

}  // namespace mrv::feed
