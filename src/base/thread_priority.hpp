#pragma once
// The calling thread's own scheduling priority, apart from the rest of the process: the threads
// that compute for minutes run below those that must answer at once.
#include "base/error.hpp"

namespace mrv {

// Lowers the calling thread, alone, to at least `niceness` (0 to 19, higher runs later). A thread
// already that low is left alone. An unprivileged thread can lower itself but never raise itself
// back, so only threads that keep doing background work should call it. Fails where the system
// has no per-thread priority (every system but Linux here).
Result<void> lower_thread_priority(int niceness);

// The calling thread's niceness (-20 to 19).
Result<int> thread_niceness();

}  // namespace mrv
