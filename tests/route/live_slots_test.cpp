/*
 * Checks the per-thread slots that hold a stop flag and a live progress object. A thread installs
 * both with one call, asks whether a stop was requested through its own flag, and lets go of them
 * by installing others or null.
 */
#include "route/live_slots.hpp"

#include <thread>

#include <gtest/gtest.h>

namespace mrv::route {
namespace {

TEST(LiveSlots, EmptyUntilInstalled) {
    // Runs on a new thread because the test's own thread may hold what another test installed.
    std::jthread([] {
        EXPECT_FALSE(stop_requested());
        EXPECT_EQ(thread_stop_flag(), nullptr);
        EXPECT_EQ(thread_live_progress(), nullptr);
    }).join();
}

TEST(LiveSlots, EachThreadSeesItsOwnFlag) {
    auto stopped = std::make_shared<StopFlag>();
    auto running = std::make_shared<StopFlag>();
    stopped->set();
    // Each starts as the opposite of what is expected, so a thread that wrote nothing fails the
    // test. The joins make the plain bools readable afterwards.
    bool a = false, b = true, c = true;
    std::jthread([&] {
        set_thread_live(stopped, nullptr);
        a = stop_requested();
    }).join();
    std::jthread([&] {
        set_thread_live(running, std::make_shared<LiveProgress>());
        b = stop_requested();
    }).join();
    std::jthread([&] { c = stop_requested(); }).join();
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);
}

TEST(LiveSlots, AFlagSetByAnotherThreadIsSeenAndStaysSet) {
    auto flag = std::make_shared<StopFlag>();
    set_thread_live(flag, nullptr);
    EXPECT_FALSE(stop_requested());
    std::jthread([flag] { flag->set(); }).join();
    EXPECT_TRUE(stop_requested());
    EXPECT_TRUE(stop_requested());
    EXPECT_TRUE(flag->is_set());
    // Slots outlive the test on this thread, so they are emptied; the flag itself stays set.
    set_thread_live(nullptr, nullptr);
    EXPECT_FALSE(stop_requested());
}

TEST(LiveSlots, ReplacingReleasesWhatTheSlotsHeld) {
    auto flag = std::make_shared<StopFlag>();
    auto progress = std::make_shared<LiveProgress>();
    std::weak_ptr<StopFlag> flag_watch = flag;
    std::weak_ptr<LiveProgress> progress_watch = progress;
    // Moving leaves the slots as the owners, so the weak pointers expire once the slots are
    // replaced.
    set_thread_live(std::move(flag), std::move(progress));
    EXPECT_EQ(thread_stop_flag(), flag_watch.lock());
    EXPECT_EQ(thread_live_progress(), progress_watch.lock());

    // The stop flag alone, as for a second search whose lines stay the first's.
    auto second = std::make_shared<StopFlag>();
    set_thread_live(second, nullptr);
    EXPECT_TRUE(flag_watch.expired());
    EXPECT_TRUE(progress_watch.expired());
    EXPECT_EQ(thread_stop_flag(), second);
    EXPECT_EQ(thread_live_progress(), nullptr);
    set_thread_live(nullptr, nullptr);
}

}  // namespace
}  // namespace mrv::route
