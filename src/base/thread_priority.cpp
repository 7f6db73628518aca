#include "base/thread_priority.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace mrv {

#if defined(__linux__)

// On Linux a thread id names one thread to setpriority, where POSIX would take the whole process.
Result<int> thread_niceness() {
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    // -1 is also a niceness: only errno tells a failure.
    if (now == -1 && errno != 0) return fail("getpriority: {}", std::generic_category().message(errno));
    return now;
}

Result<void> lower_thread_priority(int niceness) {
    const int wanted = std::clamp(niceness, 0, 19);
    auto now = thread_niceness();
    if (!now) return fail(std::move(now.error()));
    if (*now >= wanted) return {};
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), wanted) != 0) {
        return fail("setpriority: {}", std::generic_category().message(errno));
    }
    return {};
}

#else

Result<int> thread_niceness() { return fail("no per-thread priority on this system"); }

Result<void> lower_thread_priority(int) { return fail("no per-thread priority on this system"); }

#endif

}  // namespace mrv
