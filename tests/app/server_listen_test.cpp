// The API's server bound before it has its router: requests that come early wait for it, and a
// taken address is told apart from other failures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "http/server.hpp"
#include "support/http_client.hpp"

namespace mrv::app::test {
namespace {

TEST(ServerListen, EarlyRequestsWaitForTheRouter) {
    auto server = http::Server::listen({.port = 0, .threads = 2});
    ASSERT_TRUE(server) << server.error().error.chain();
    const std::uint16_t port = (*server)->port();
    auto early = std::async(std::launch::async, [port] {
        return test_support::get(port, "/api/early", {"Host: 127.0.0.1:" + std::to_string(port)});
    });
    EXPECT_EQ(early.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    http::Router router;
    router.add(http::Method::get, "/api/early", http::answer_now([](const http::Request&) {
                   http::Response response;
                   response.status = 200;
                   response.body = "served";
                   return response;
               }));
    (*server)->serve(std::make_shared<const http::Router>(std::move(router)));
    const auto answer = early.get();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "served");
}

TEST(ServerListen, ATakenAddressIsToldApart) {
    auto first = http::Server::listen({.port = 0, .threads = 1});
    ASSERT_TRUE(first);
    auto second = http::Server::listen({.port = (*first)->port(), .threads = 1});
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().address_in_use) << second.error().error.chain();
    // Port 1 needs privileges this test does not have: a failure of another kind.
    if (::geteuid() != 0) {
        auto refused = http::Server::listen({.port = 1, .threads = 1});
        ASSERT_FALSE(refused);
        EXPECT_FALSE(refused.error().address_in_use) << refused.error().error.chain();
    }
}

// A client connection to 127.0.0.1:port that has read one answer and stays open.
int connected_after_one_answer(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return -1;
    const std::string ask = "GET /api/early HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::write(fd, ask.data(), ask.size()) != static_cast<ssize_t>(ask.size())) return -1;
    char buffer[512];
    if (::read(fd, buffer, sizeof buffer) <= 0) return -1;
    return fd;
}

// The program closing first leaves its side of the open connections waiting out their close for a
// minute; a restart in that minute must still get its port (the extension posts to it, and the
// page's stored routes belong to its address), while a second live listener is still refused.
TEST(ServerListen, ARestartGetsThePortItsLastConnectionsWaitOn) {
    auto server = http::Server::listen({.port = 0, .threads = 1});
    ASSERT_TRUE(server) << server.error().error.chain();
    const std::uint16_t port = (*server)->port();
    http::Router router;
    router.add(http::Method::get, "/api/early", http::answer_now([](const http::Request&) {
                   http::Response response;
                   response.status = 200;
                   return response;
               }));
    (*server)->serve(std::make_shared<const http::Router>(std::move(router)));
    const int client = connected_after_one_answer(port);
    ASSERT_GE(client, 0);
    server->reset();  // the server closes first
    ::close(client);

    auto again = http::Server::listen({.port = port, .threads = 1});
    ASSERT_TRUE(again) << again.error().error.chain();
    auto second = http::Server::listen({.port = port, .threads = 1});
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().address_in_use) << second.error().error.chain();
}

}  // namespace
}  // namespace mrv::app::test
