#pragma once
// A server on a free loopback port, answering through the router it is given.
#include <memory>

#include <gtest/gtest.h>

#include "api/server.hpp"

namespace mrv::api::testing_support {

class TestServer {
public:
    explicit TestServer(Router router, std::size_t threads = 2)
        : TestServer(std::make_shared<const Router>(std::move(router)), threads) {}
    // Answers through a router the test also asks in process.
    explicit TestServer(std::shared_ptr<const Router> router, std::size_t threads = 2) {
        auto started = Server::start(std::move(router), {.port = 0, .threads = threads});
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
    std::unique_ptr<Server> server_;
};

}  // namespace mrv::api::testing_support
