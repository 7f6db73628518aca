#pragma once
// The program's router over a fresh state whose clock starts at 2026-09-10 13:00 UTC, on loopback
// and in process (for peers other than this computer), and a runner of request tables.
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/api_times.hpp"
#include "api/served_router.hpp"
#include "support/http_client.hpp"

namespace mrv::api::test {

using namespace std::chrono;
using test_support::Call;
using test_support::fetch;
using test_support::get;
using test_support::TestServer;
using Json = nlohmann::ordered_json;

inline const std::vector<std::string> kJson{"Content-Type: application/json"};

class GameServed : public ServedRouter {
public:
    explicit GameServed(bool game_watch = false) : ServedRouter(kNow, {.runs = false, .game_watch = game_watch}) {}

    // The router asked in process, as if the request came from `peer`.
    http::Response from_peer(std::string peer, http::Method method, std::string path, std::string body,
                             std::string content_type = "application/json") const {
        http::Request request;
        request.method = method;
        request.method_text = std::string(http::method_name(method));
        const auto q = path.find('?');
        request.path = path.substr(0, q);
        if (q != std::string::npos) request.query = path.substr(q + 1);
        request.local_port = 8080;
        request.headers.add("Host", "127.0.0.1:8080");
        request.headers.add("Content-Type", std::move(content_type));
        request.body = std::move(body);
        request.peer = std::move(peer);
        std::promise<http::Response> answered;
        auto future = answered.get_future();
        router().handle(std::move(request),
                        http::Reply([&answered](http::Response r) { answered.set_value(std::move(r)); }));
        return future.get();
    }
};

struct Step {
    const char* name;
    const char* method;
    std::string path;
    std::string body;  // sent as JSON unless `headers` says otherwise
    long status;
    std::string answer;  // the exact body, or its start when `prefix`
    bool prefix = false;
    std::vector<std::string> headers = kJson;
};

// The browser extension's origin, as its background sends it.
inline constexpr const char* kExtensionOrigin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";

// Each step comes from the extension, whose origin its answer names.
inline void run_steps(std::uint16_t port, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Call call{.method = s.method, .path = s.path, .headers = s.headers, .body = std::nullopt};
        call.headers.push_back(std::string("Origin: ") + kExtensionOrigin);
        if (!s.body.empty()) call.body = s.body;
        const auto a = fetch(port, call);
        EXPECT_EQ(a.status, s.status) << a.body;
        if (s.prefix) {
            EXPECT_TRUE(a.body.starts_with(s.answer)) << a.body;
        } else {
            EXPECT_EQ(a.body, s.answer);
        }
        EXPECT_EQ(a.header("Access-Control-Allow-Origin"), kExtensionOrigin);
    }
}

inline Json get_json(std::uint16_t port, const std::string& path) {
    const auto a = get(port, path);
    EXPECT_EQ(a.status, 200) << a.body;
    return Json::parse(a.body, nullptr, false);
}

}  // namespace mrv::api::test
