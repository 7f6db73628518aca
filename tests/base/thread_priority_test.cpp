#include "base/thread_priority.hpp"

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace mrv {
namespace {

#if defined(__linux__)
// The niceness of a fresh thread after it asked for each niceness of `asked` in turn.
int niceness_after(const std::vector<int>& asked) {
    int got = -100;
    std::jthread([&] {
        for (int n : asked) {
            if (!lower_thread_priority(n)) return;
        }
        got = thread_niceness().value_or(-100);
    }).join();
    return got;
}

// Each case on a thread of its own, lowered for good. A process already run under nice (as a
// CI may run it) starts above some of these: a thread never ends above where it started.
TEST(ThreadPriority, LowersOnlyTheCallingThreadAndNeverRaisesIt) {
    const auto base = thread_niceness();
    ASSERT_TRUE(base) << base.error().chain();
    struct Case {
        std::vector<int> asked;
        int expected;  // before the process's own niceness is taken into account
    };
    const Case cases[] = {
        {{10}, 10},  // lowered
        {{19}, 19},  // the lowest there is
        {{40}, 19},  // beyond it: the lowest
        {{-5}, 0},  // above the ordinary: not raised
        {{15, 5}, 15},  // a lowered thread asked less stays where it is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(niceness_after(c.asked), std::max(*base, c.expected)) << "first asked " << c.asked.front();
        EXPECT_EQ(thread_niceness().value_or(-100), *base) << "the caller's own niceness moved";
    }
}
#endif

}  // namespace
}  // namespace mrv
