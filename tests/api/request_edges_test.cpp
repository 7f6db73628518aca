// Requests at the edges of the HTTP rules, through a real server: one that names its host twice,
// and one whose client goes away before its answer, which is no server error.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "api/health.hpp"
#include "base/log_capture.hpp"
#include "support/http_client.hpp"
#include "support/test_server.hpp"

namespace mrv::api {
namespace {

using test_support::raw_exchange;
using test_support::TestServer;

http::Router health_only() {
    http::Router router;
    add_health_route(router, [] { return std::nullopt; });
    return router;
}

TEST(RequestEdges, TwoHostHeadersAre400) {
    TestServer server(health_only());
    const std::string own = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    const struct {
        const char* name;
        std::string hosts;
        const char* status;
    } cases[] = {
        {"one", own, "HTTP/1.1 200"},
        {"the same twice", own + own, "HTTP/1.1 400"},
        {"this computer's, then another", own + "Host: example.org\r\n", "HTTP/1.1 400"},
        {"another, then this computer's", "Host: example.org\r\n" + own, "HTTP/1.1 400"},
        {"in other letter cases", own + "HOST: localhost:" + std::to_string(server.port()) + "\r\n", "HTTP/1.1 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer =
            raw_exchange(server.port(), "GET /api/health HTTP/1.1\r\n" + c.hosts + "Connection: close\r\n\r\n");
        EXPECT_TRUE(answer.starts_with(c.status)) << answer.substr(0, 200);
    }
}

// A handler that, like a route search, gives up its reply when its client goes away: the
// unanswered reply becomes a 500 nobody reads, logged at info as the client's leaving.
TEST(RequestEdges, AClientThatGoesAwayIsLoggedAtInfo) {
    mrv::testing_support::LogCapture log;
    std::promise<void> started;
    std::promise<void> dropped;
    http::Router router;
    router.add(http::Method::post, "/api/route", [&](http::Request request, http::Reply reply) {
        auto held = std::make_shared<http::Reply>(std::move(reply));
        request.cancel.on_fire([&dropped, held]() mutable {
            *held = http::Reply();
            dropped.set_value();
        });
        started.set_value();
    });
    TestServer server(std::move(router));
    std::thread client([&] {
        const std::string request = "POST /api/route HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                    "\r\nContent-Length: 0\r\n\r\n";
        test_support::send_then_close(server.port(), request, started.get_future());
    });
    EXPECT_EQ(dropped.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    client.join();
    const std::string text = log.text();
    EXPECT_NE(text.find("the client went away before its answer method=POST path=/api/route"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("status=500"), std::string::npos) << text;
}

}  // namespace
}  // namespace mrv::api
