// Stopping the server while blocking-pool work still holds a request: the work may answer or drop
// its Reply after the server is gone, and that must neither write through the stopped server nor
// touch a connection whose context is gone (a fault here shows under the address sanitizer).
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http/blocking_pool.hpp"
#include "http/server.hpp"
#include "support/http_client.hpp"

namespace mrv::http {
namespace {

using test_support::raw_exchange;
using test_support::send_then_close;

enum class Release : std::uint8_t { answer, drop };

struct Case {
    const char* name;
    Release release;
    bool client_leaves;  // the client closes its connection before the server stops
};

// One round: a request reaches pool work that holds it, the server stops, then the work lets go.
// Gives what the client read (empty when it left).
std::string stop_while_held(const Case& c, BlockingPool& pool) {
    std::promise<void> held;
    std::promise<void> let_go;
    std::promise<void> released;
    std::shared_future<void> let_go_seen = let_go.get_future().share();
    Router router;
    router.add(Method::get, "/api/held", [&](Request, Reply reply) {
        pool.post([&, reply = std::move(reply)]() mutable {
            held.set_value();
            let_go_seen.wait();
            {
                Reply last = std::move(reply);
                if (c.release == Release::answer) {
                    Response response;
                    response.body = "late";
                    last(std::move(response));
                }
            }
            released.set_value();
        });
    });
    auto started = Server::start(std::make_shared<const Router>(std::move(router)), {.port = 0, .threads = 2});
    if (!started) {
        ADD_FAILURE() << started.error().chain();
        return {};
    }
    std::unique_ptr<Server> server = std::move(*started);
    const std::string request =
        "GET /api/held HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) + "\r\n\r\n";
    std::future<std::string> client;
    if (c.client_leaves) {
        send_then_close(server->port(), request, held.get_future());
    } else {
        client =
            std::async(std::launch::async, [port = server->port(), &request] { return raw_exchange(port, request); });
        held.get_future().wait();
    }
    server.reset();
    let_go.set_value();
    released.get_future().wait();
    return client.valid() ? client.get() : std::string{};
}

TEST(ServerStop, WorkThatHoldsARequestLetsGoAfterTheServerIsGone) {
    const std::vector<Case> cases = {
        {"answers after the stop", Release::answer, false},
        {"drops its reply after the stop", Release::drop, false},
        {"answers after the client left and the server stopped", Release::answer, true},
        {"drops its reply after the client left and the server stopped", Release::drop, true},
    };
    BlockingPool pool(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Repeated, so that a release racing the server's teardown shows.
        for (int round = 0; round < 30; ++round) {
            const std::string read = stop_while_held(c, pool);
            // Nothing is written through a stopped server: the client sees its connection close.
            EXPECT_EQ(read, "") << "round " << round;
        }
    }
}

}  // namespace
}  // namespace mrv::http
