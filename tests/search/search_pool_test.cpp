// The search's arena: its workers below the threads that bring it work, and routes that share
// it at once answering as each does alone.
#include "search/search_pool.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include "base/thread_priority.hpp"
#include "fetch/sha256.hpp"
#include "search/route_digest.hpp"
#include "support/biscay_scene.hpp"

namespace mrv::search {
namespace {

std::string digest_of(const SearchResult& r) {
    fetch::Sha256 sha;
    feed_route(r, sha);
    return sha.hex();
}

#if defined(__linux__)
// The lowered shape: every thread that worked beside the caller ends at niceness 10 at least;
// the caller, a server's or the blocking pool's thread, keeps its own.
TEST(SearchPool, LowersTheWorkersAndNotTheCaller) {
    if (tbb::info::default_concurrency() < 2) GTEST_SKIP() << "one processor: no workers";
    shape_search_pool({.arena = true, .worker_niceness = 10, .leave_a_processor = false});
    const int base = thread_niceness().value_or(-100);
    ASSERT_NE(base, -100);
    std::mutex mutex;
    std::map<std::thread::id, int> seen;  // each thread that ran a task, and its niceness
    // On a busy machine the workers may wake late: rounds until one has taken a share, a minute
    // at most.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    do {
        on_search_pool([&] {
            tbb::parallel_for(0, 256, [&](int) {
                // Long enough that the workers wake and take a share.
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
                while (std::chrono::steady_clock::now() < until) {}
                const int n = thread_niceness().value_or(-100);
                const std::lock_guard lock(mutex);
                seen[std::this_thread::get_id()] = n;
            });
        });
    } while (seen.size() < 2 && std::chrono::steady_clock::now() < give_up);
    ASSERT_GE(seen.size(), 2u) << "no worker took a task";
    for (const auto& [id, niceness] : seen) {
        if (id == std::this_thread::get_id()) {
            EXPECT_EQ(niceness, base) << "the caller was lowered";
        } else {
            EXPECT_GE(niceness, std::max(base, 10)) << "a worker kept the caller's priority";
        }
    }
    EXPECT_EQ(thread_niceness().value_or(-100), base);
    shape_search_pool({});
}
#endif

// Two routes at once in the one arena (as the route queue runs them, each from a thread of the
// blocking pool): each answers, to the bit, what the route answers alone.
TEST(SearchPool, RoutesAtOnceAnswerAsAlone) {
    const biscay::Scene& s = biscay::scene();
    const std::string alone = digest_of(s.found);
    std::vector<std::string> digests(2);
    {
        std::vector<std::jthread> routes;
        for (std::size_t i = 0; i < digests.size(); ++i) {
            routes.emplace_back(
                [&, i] { digests[i] = digest_of(route(s.setup, s.wind, s.start, {}, SearchSettings::defaults())); });
        }
    }
    for (const std::string& d : digests) EXPECT_EQ(d, alone);
}

}  // namespace
}  // namespace mrv::search
