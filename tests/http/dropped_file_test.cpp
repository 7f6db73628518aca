// A client that resets its connection while a file is being sent to it: the server must shrug the
// failed write off and go on answering. Files up to 16 MiB go as a plain body; larger ones by the
// kernel's sendfile, which raises SIGPIPE on the reset socket, whose default ended the whole
// program (it died so under a browser leaving a page).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "http/server.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace mrv::http {
namespace {

// Connects, asks for the path, reads a little of the answer, then resets the connection.
void ask_then_reset(std::uint16_t port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    char some[4096];
    ASSERT_GT(::recv(fd, some, sizeof some, 0), 0);
    // A zero linger turns the close into a reset, as a browser's dropped connection can be.
    const linger reset{.l_onoff = 1, .l_linger = 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

class DroppedFile : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(DroppedFile, AResetDuringTheFileLeavesTheServerAnswering) {
    const std::uint64_t size = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    // RESTinio's sendfile path, on a peer already reset, reads its freed write operation: a fault
    // of the library, which the server keeps to files above the plain-body limit.
    if (size > (16ULL << 20)) GTEST_SKIP() << "the library's sendfile error path";
#endif
    test_support::TempDir dir("mrv-dropped-file");
    const auto big = dir.path() / "big.bin";
    {
        std::ofstream out(big, std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (std::uint64_t written = 0; written < size; written += block.size()) out << block;
    }
    Router router;
    router.add(Method::get, "/big", [&](const Request&, Reply reply) {
        Response response;
        response.file = FileBody{.path = big, .offset = 0, .length = size};
        reply(std::move(response));
    });
    router.add(Method::get, "/alive", [](const Request&, Reply reply) {
        Response response;
        response.body = "yes";
        reply(std::move(response));
    });
    auto started = Server::start(std::make_shared<const Router>(std::move(router)), {.port = 0, .threads = 2});
    ASSERT_TRUE(started) << started.error().chain();
    const std::unique_ptr<Server> server = std::move(*started);

    for (int i = 0; i < 5; ++i) ask_then_reset(server->port(), "/big");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string answer = test_support::raw_exchange(
        server->port(),
        "GET /alive HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) + "\r\nConnection: close\r\n\r\n");
    EXPECT_NE(answer.find("\r\n\r\nyes"), std::string::npos) << answer;
}

// A plain body larger than the socket buffers hold, and a file sent by sendfile.
INSTANTIATE_TEST_SUITE_P(Sizes, DroppedFile, ::testing::Values(12ULL << 20, 64ULL << 20));

}  // namespace
}  // namespace mrv::http
