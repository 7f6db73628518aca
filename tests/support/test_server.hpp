#pragma once
// A server on a free loopback port, answering through the router it is given; a failure to
// start fails the test.
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "support/served_router.hpp"

namespace mrv::test_support {

class TestServer {
public:
    explicit TestServer(http::Router router, std::size_t threads = 2)
        : TestServer(std::make_shared<const http::Router>(std::move(router)), threads) {}
    // Answers through a router the test also asks in process.
    explicit TestServer(std::shared_ptr<const http::Router> router, std::size_t threads = 2) {
        auto started = ServedRouter::start(std::move(router), threads);
        if (!started) {
            ADD_FAILURE() << started.error().chain();
            return;
        }
        served_ = std::move(*started);
    }
    [[nodiscard]] std::uint16_t port() const { return served_ ? served_->port() : 0; }
    // "Host: 127.0.0.1:PORT", as curl sends it.
    [[nodiscard]] std::string host() const { return "127.0.0.1:" + std::to_string(port()); }

private:
    std::optional<ServedRouter> served_;
};

}  // namespace mrv::test_support
