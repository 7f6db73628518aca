// The API's server bound before it has its router: requests that come early wait for it, and a
// taken address is told apart from other failures.
#include <unistd.h>

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "api/http_client.hpp"
#include "api/server.hpp"

namespace mrv::app::test {
namespace {

TEST(ServerListen, EarlyRequestsWaitForTheRouter) {
    auto server = api::Server::listen({.port = 0, .threads = 2});
    ASSERT_TRUE(server) << server.error().error.chain();
    const std::uint16_t port = (*server)->port();
    auto early = std::async(std::launch::async, [port] {
        return api::testing_support::get(port, "/api/early", {"Host: 127.0.0.1:" + std::to_string(port)});
    });
    EXPECT_EQ(early.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    api::Router router;
    router.add(api::Method::get, "/api/early", api::answer_now([](const api::Request&) {
                   api::Response response;
                   response.status = 200;
                   response.body = "served";
                   return response;
               }));
    (*server)->serve(std::make_shared<const api::Router>(std::move(router)));
    const auto answer = early.get();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "served");
}

TEST(ServerListen, ATakenAddressIsToldApart) {
    auto first = api::Server::listen({.port = 0, .threads = 1});
    ASSERT_TRUE(first);
    auto second = api::Server::listen({.port = (*first)->port(), .threads = 1});
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().address_in_use) << second.error().error.chain();
    // Port 1 needs privileges this test does not have: a failure of another kind.
    if (::geteuid() != 0) {
        auto refused = api::Server::listen({.port = 1, .threads = 1});
        ASSERT_FALSE(refused);
        EXPECT_FALSE(refused.error().address_in_use) << refused.error().error.chain();
    }
}

}  // namespace
}  // namespace mrv::app::test
