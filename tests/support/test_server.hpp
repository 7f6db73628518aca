#pragma once
// A server on a free loopback port, answering through the router it is given.
#include <memory>

#include <gtest/gtest.h>

#include "http/server.hpp"

namespace mrv::test_support {

class TestServer {
public:
    explicit TestServer(http::Router router, std::size_t threads = 2)
        : TestServer(std::make_shared<const http::Router>(std::move(router)), threads) {}
    // Answers through a router the test also asks in process.
    explicit TestServer(std::shared_ptr<const http::Router> router, std::size_t threads = 2) {
        auto started = http::Server::start(std::move(router), {.port = 0, .threads = threads});
        if (!started) {
            ADD_FAILURE() << started.error().chain();
            return;
        }
        server_ = std::move(*started);
    }
    [[nodiscard]] std::uint16_t port() const { return server_ ? server_->port() : 0; }
    // "Host: 127.0.0.1:PORT", as curl sends it.
    [[nodiscard]] std::string host() const { return "127.0.0.1:" + std::to_string(port()); }

private:
    std::unique_ptr<http::Server> server_;
};

}  // namespace mrv::test_support
