#pragma once
// The HTTP server: answers on 127.0.0.1 only, on a few threads, through a Router. The server
// library stays inside server.cpp.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>

#include "base/error.hpp"
#include "http/router.hpp"

namespace mrv::http {

// The longest body the readers take; the server keeps one byte more of a longer body, so that it
// gets its refusal (body_gate.hpp).
inline constexpr std::size_t kBodyLimit = 2'097'152;

struct ServerOptions {
    std::uint16_t port = 0;  // 0: any free port
    std::size_t threads = 4;
};

// Why listening failed, and whether because the address is taken.
struct ListenFailure {
    Error error;
    bool address_in_use = false;
};

class Server {
public:
    // Binds 127.0.0.1:port and starts answering, or fails with the reason.
    static Result<std::unique_ptr<Server>> start(std::shared_ptr<const Router> router, ServerOptions options);
    // Binds 127.0.0.1:port (refused while another socket listens there) and
    // listens; the requests that arrive wait until serve() gives the router.
    static std::expected<std::unique_ptr<Server>, ListenFailure> listen(ServerOptions options);

    // Answers with this router from now on, the waiting requests first. Called once.
    virtual void serve(std::shared_ptr<const Router> router) = 0;

    virtual ~Server() = default;
    // The port bound.
    [[nodiscard]] virtual std::uint16_t port() const = 0;
    // Stops accepting, closes the connections and joins the threads. Called by the destructor.
    virtual void stop() = 0;
};

}  // namespace mrv::http
