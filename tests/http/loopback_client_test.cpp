// The loopback harness that the suites and the benchmarks share: a Connection keeps one
// connection open across its calls (a benchmark times a request on an open connection, as a
// browser sends it), and no call carries over the method, body or encoding of the one before.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/http_client.hpp"
#include "support/served_router.hpp"

namespace mrv::http {
namespace {

// Answers with what it was sent: the method, the body, the encodings asked, and the peer.
Handler echo() {
    return answer_now([](const Request& request) {
        Response response;
        response.headers.set("Content-Type", "text/plain");
        response.headers.set("X-Peer", request.peer);
        response.body = request.method_text + " [" + request.body + "] [" +
                        std::string(request.headers.find("Accept-Encoding").value_or("")) + "]";
        return response;
    });
}

TEST(LoopbackConnection, KeepsItsConnectionAndNothingOfTheCallBefore) {
    Router router;
    router.add(Method::get, "/echo", echo());
    router.add(Method::post, "/echo", echo());
    auto served = test_support::ServedRouter::start(std::move(router), 2);
    ASSERT_TRUE(served.has_value()) << served.error().chain();
    test_support::Connection connection(served->port());
    struct Case {
        std::string method;
        std::optional<std::string> body;
        bool decoded;
        std::string answer;  // empty: any encoding asked
    };
    const std::vector<Case> cases{
        {"POST", "a body", false, "POST [a body] []"},
        {"GET", std::nullopt, false, "GET [] []"},
        {"GET", std::nullopt, true, ""},
        {"POST", "", false, "POST [] []"},
        {"GET", std::nullopt, false, "GET [] []"},
    };
    std::vector<std::string> peers;
    for (const Case& c : cases) {
        test_support::Call call;
        call.method = c.method;
        call.path = "/echo";
        call.body = c.body;
        call.decoded = c.decoded;
        const test_support::Answer answer = connection.fetch(call);
        ASSERT_EQ(answer.status, 200) << c.method << " " << answer.body;
        if (c.answer.empty()) {
            // Asked for any encoding curl can undo, which it then undoes.
            EXPECT_TRUE(answer.body.starts_with("GET [] [")) << answer.body;
            EXPECT_NE(answer.body.find("gzip"), std::string::npos) << answer.body;
        } else {
            EXPECT_EQ(answer.body, c.answer);
        }
        peers.push_back(answer.header("X-Peer").value_or(""));
    }
    EXPECT_FALSE(peers.front().empty());
    EXPECT_EQ(std::vector<std::string>(peers.size(), peers.front()), peers) << "one connection for every call";
    // A call of its own opens a connection of its own.
    EXPECT_NE(test_support::get(served->port(), "/echo").header("X-Peer"), peers.front());
}

}  // namespace
}  // namespace mrv::http
