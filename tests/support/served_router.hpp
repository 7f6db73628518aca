#pragma once
// A router served on a free loopback port in this process: what the suites' test server and the
// benchmarks' loopback figures share.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "http/router.hpp"
#include "http/server.hpp"

namespace mrv::test_support {

class ServedRouter {
public:
    // Serves `router` on `threads` threads (by default the program's own count).
    static Result<ServedRouter> start(std::shared_ptr<const http::Router> router,
                                      std::size_t threads = http::ServerOptions{}.threads) {
        auto server = http::Server::start(std::move(router), {.port = 0, .threads = threads});
        if (!server) return std::unexpected(std::move(server.error()));
        return ServedRouter(std::move(*server));
    }
    static Result<ServedRouter> start(http::Router router, std::size_t threads = http::ServerOptions{}.threads) {
        return start(std::make_shared<const http::Router>(std::move(router)), threads);
    }

    [[nodiscard]] std::uint16_t port() const { return server_->port(); }
    // "http://127.0.0.1:PORT" and `path`.
    [[nodiscard]] std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port()) + std::string(path);
    }
    // Stops answering, before what the router serves from is removed; nothing is asked after.
    void stop() { server_.reset(); }

private:
    explicit ServedRouter(std::unique_ptr<http::Server> server) : server_(std::move(server)) {}
    std::unique_ptr<http::Server> server_;
};

}  // namespace mrv::test_support
