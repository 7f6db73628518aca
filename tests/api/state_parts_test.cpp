// The small parts of the state: the wake-up signal, the routing map's seeded hash, the clock.
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "api/routes/routing_map.hpp"
#include "feed/utc_clock.hpp"
#include "feed/wake_signal.hpp"

namespace mrv::api {
namespace {

using namespace std::chrono;

// Two signals before any wait merge into one. The first wait uses it up, so the second finds
// nothing; the zero timeouts keep either call from blocking.
TEST(WakeSignal, ASignalSentWhileNobodyWaitsIsKeptOnce) {
    feed::WakeSignal wake;
    wake.signal();
    wake.signal();
    EXPECT_TRUE(wake.wait_for(nanoseconds(0)));
    EXPECT_FALSE(wake.wait_for(nanoseconds(0)));
}

TEST(WakeSignal, WakesAWaitingThread) {
    feed::WakeSignal wake;
    bool woken = false;
    std::jthread waiter([&] { woken = wake.wait_for(hours(1)); });
    wake.signal();
    // Joining first makes the read of woken free of a race. The signal may come before or after
    // the wait begins, and both orders must wake the thread.
    waiter.join();
    EXPECT_TRUE(woken);
}

TEST(RoutingMap, FindsByTextWithoutCopyingIt) {
    RoutingMap routing = empty_routing_map();
    // Null values are enough, as the lookups look at the keys alone.
    routing.emplace("north-1", nullptr);
    routing.emplace("north-2", nullptr);
    const std::string_view name = "north-1";
    ASSERT_TRUE(routing.contains(name));
    EXPECT_EQ(routing.find(name)->first, "north-1");
    EXPECT_FALSE(routing.contains(std::string_view("north-3")));
}

TEST(RoutingMap, TheHashDependsOnItsSeed) {
    const SeededHash a(1), b(2);
    // Two separate hashers with the same seed must agree.
    EXPECT_EQ(a("route"), SeededHash(1)("route"));
    EXPECT_NE(a("route"), b("route"));
    EXPECT_NE(a("route"), a("routf"));
}

TEST(UtcClock, AStartedClockBeginsThereAndRunsOn) {
    const Instant start = sys_days(year(2026) / 9 / 10) + hours(13);
    const feed::UtcClock clock = feed::UtcClock::starting_at(start);
    const Instant first = clock.now();
    const Instant second = clock.now();
    EXPECT_GE(first, start);
    EXPECT_GE(second, first);
    // The hour is generous slack for a slow run, yet still catches a clock that does not run from
    // the given start.
    EXPECT_LT(second, start + hours(1));
    EXPECT_GE(clock.now_seconds(), floor<seconds>(start));
}

TEST(UtcClock, TheDefaultClockIsTheSystems) {
    // Floored because the other reading is in whole seconds: a time of 12.7 s would otherwise
    // exceed a later reading of 12.
    const auto before = floor<seconds>(system_clock::now());
    const auto now = feed::UtcClock().now_seconds();
    EXPECT_GE(now, before);
}

}  // namespace
}  // namespace mrv::api
