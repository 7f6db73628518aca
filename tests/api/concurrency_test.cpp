// The server's threads never wait: handlers that hand their work to the blocking pool leave
// them free, and a client that goes away fires its request's token.
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "api/health.hpp"
#include "http/blocking_pool.hpp"
#include "support/http_client.hpp"
#include "support/test_server.hpp"

namespace mrv::api {
namespace {

using test_support::get;
using test_support::TestServer;

// A gate that work waits at until it is opened, and a count of who waits.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until `n` are waiting; false if they do not come within a minute (a safety net,
    // not a measure).
    bool await_waiting(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return waiting_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

TEST(Concurrency, HealthAnswersWhileFiftyHandlersWaitOnTheBlockingPool) {
    constexpr int kWaiting = 50;
    Gate gate;
    http::BlockingPool pool(kWaiting);
    http::Router router;
    add_health_route(router, [] { return std::nullopt; });
    router.add(http::Method::get, "/api/slow", [&](http::Request, http::Reply reply) {
        pool.post([&gate, reply = std::move(reply)]() mutable {
            gate.wait();
            http::Response r;
            r.body = "done";
            reply(std::move(r));
        });
    });
    TestServer server(std::move(router), 2);

    std::vector<std::future<test_support::Answer>> slow;
    for (int i = 0; i < kWaiting; ++i) {
        slow.push_back(std::async(std::launch::async, [&] { return get(server.port(), "/api/slow"); }));
    }
    ASSERT_TRUE(gate.await_waiting(kWaiting));
    EXPECT_EQ(get(server.port(), "/api/health").status, 200);
    gate.open();
    for (auto& answer : slow) {
        const auto got = answer.get();
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(got.body, "done");
    }
}

TEST(Concurrency, AClientThatLeavesFiresItsToken) {
    std::promise<void> started;
    std::promise<void> fired;
    http::Router router;
    router.add(http::Method::get, "/api/long", [&](http::Request request, http::Reply reply) {
        // The answer waits for the token; the reply is kept until then.
        request.cancel.on_fire([&fired, reply = std::move(reply)]() mutable {
            fired.set_value();
            http::Response r;
            r.status = 499;
            reply(std::move(r));
        });
        started.set_value();
    });
    TestServer server(std::move(router));
    std::thread client([&] {
        const std::string request =
            "GET /api/long HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n";
        test_support::send_then_close(server.port(), request, started.get_future());
    });
    EXPECT_EQ(fired.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    client.join();
}

TEST(Concurrency, ATokenFiresOnceAndLateCallbacksRunAtOnce) {
    http::CancelToken token = http::CancelToken::make();
    int runs = 0;
    token.on_fire([&] { ++runs; });
    EXPECT_FALSE(token.fired());
    token.fire();
    token.fire();
    EXPECT_TRUE(token.fired());
    EXPECT_EQ(runs, 1);
    token.on_fire([&] { ++runs; });
    EXPECT_EQ(runs, 2);
    http::CancelToken never;
    never.on_fire([&] { ++runs; });
    never.fire();
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace mrv::api
