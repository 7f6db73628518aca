#pragma once
// The API's port on 127.0.0.1: the wanted one, or the first free of the next 19 (never 65535).
// A port counts as taken when something answers a connection there within 300 ms, or when
// binding it finds the address in use.
#include <chrono>
#include <cstdint>
#include <memory>

#include <asio/io_context.hpp>

#include "base/error.hpp"
#include "http/server.hpp"

namespace mrv::app {

inline constexpr std::chrono::milliseconds kProbeLimit{300};

struct BoundApi {
    std::unique_ptr<http::Server> server;  // listening; serves once given its router
    std::uint16_t port = 0;
};

// Whether something accepts a connection on 127.0.0.1:port within the limit.
bool port_answers(asio::io_context& io, std::uint16_t port, std::chrono::milliseconds limit = kProbeLimit);

Error no_free_port_error(std::uint16_t wanted, std::uint32_t last);

// Probes and binds each candidate in turn; warns when it is not the wanted port.
Result<BoundApi> pick_api_port(asio::io_context& io, std::uint16_t wanted);

}  // namespace mrv::app
