/*
 * Finds a loopback port that nothing answers on and binds the API's server to it. pick_api_port
 * walks upwards from the wanted port, first probing each candidate with port_answers, then binding
 * it, since a port can be in use without accepting connections. The probe races a connection
 * attempt against a timer on the io_context while its caller blocks, so another thread must be
 * running that context.
 */
#include "app/api_port.hpp"

#include <algorithm>
#include <future>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include "base/log.hpp"

namespace mrv::app {
namespace {

// Counts the wanted port itself: 8000 gives the candidates 8000 to 8019.
constexpr std::uint32_t kCandidates = 20;
constexpr std::uint32_t kNeverPort = 65'535;
constexpr std::size_t kServerThreads = 4;

}  // namespace

bool port_answers(asio::io_context& io, std::uint16_t port, std::chrono::milliseconds limit) {
    using asio::ip::tcp;
    // Both handlers hold the probe by shared_ptr, so it outlives the caller's wait. They run on
    // one strand, so done needs no lock.
    struct Probe {
        explicit Probe(asio::io_context& context, std::chrono::milliseconds wait)
            : strand(asio::make_strand(context)), socket(strand), timer(strand, wait) {}
        asio::strand<asio::io_context::executor_type> strand;
        tcp::socket socket;
        asio::steady_timer timer;
        std::promise<bool> answered;
        bool done = false;  // on the strand

        void finish(bool value) {
            // The first outcome wins. Cancelling the timer and closing the socket make the other
            // handler run as well, and setting the promise twice would throw.
            if (done) return;
            done = true;
            timer.cancel();
            asio::error_code ignored;
            socket.close(ignored);
            answered.set_value(value);
        }
    };
    auto probe = std::make_shared<Probe>(io, limit);
    auto answered = probe->answered.get_future();
    asio::post(probe->strand, [probe, port] {
        probe->socket.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), port),
                                    [probe](const asio::error_code& ec) { probe->finish(!ec); });
        probe->timer.async_wait([probe](const asio::error_code& ec) {
            if (ec != asio::error::operation_aborted) probe->finish(false);
        });
    });
    return answered.get();
}

Error no_free_port_error(std::uint16_t wanted, std::uint32_t last) {
    return Error::format("no free port from {} to {}", wanted, last);
}

Result<BoundApi> pick_api_port(asio::io_context& io, std::uint16_t wanted) {
    // Added in 32 bits so that the sum cannot wrap: 65530 gives an end of 65535, and the
    // candidates are 65530 to 65534.
    const std::uint32_t end = std::min<std::uint32_t>(std::uint32_t{wanted} + kCandidates, kNeverPort);
    for (std::uint32_t candidate = wanted; candidate < end; ++candidate) {
        const auto port = static_cast<std::uint16_t>(candidate);
        if (port_answers(io, port)) continue;
        auto server = http::Server::listen({.port = port, .threads = kServerThreads});
        if (!server) {
            // Only an address in use moves on to the next port. Other failures, such as a missing
            // permission, end the search.
            if (server.error().address_in_use) continue;
            return fail(std::move(server.error().error).context(fmt::format("binding 127.0.0.1:{}", port)));
        }
        if (port != wanted) {
            logger("mrv_app_lib")
                ->warn(
                    "port {} is taken (another marovane, or mrv-api?): listening on {}, where the extension cannot "
                    "post",
                    wanted, port);
        }
        return BoundApi{std::move(*server), port};
    }
    return fail(
        no_free_port_error(wanted, std::min<std::uint32_t>(std::uint32_t{wanted} + kCandidates - 1, kNeverPort)));
}

}  // namespace mrv::app
