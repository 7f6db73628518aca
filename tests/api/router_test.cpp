// The route table through a real server: HEAD, 405 against 404 against the fallback, path
// parameters, and the health answer.
#include <gtest/gtest.h>

#include "api/health.hpp"
#include "http/api_error.hpp"
#include "support/http_client.hpp"
#include "support/test_server.hpp"

namespace mrv::api {
namespace {

using test_support::Call;
using test_support::fetch;
using test_support::get;
using test_support::TestServer;

// The status stays at the Response default, which the cases below read back as 200.
http::Response text_answer(std::string text) {
    http::Response r;
    r.body = std::move(text);
    r.headers.set("Content-Type", "text/plain; charset=utf-8");
    return r;
}

http::Router table(bool with_fallback) {
    http::Router router;
    add_health_route(
        router, [] { return std::optional<std::string>("Natural Earth 1:10m"); },
        [] { return std::optional<std::string>("packaged"); });
    router.add(http::Method::post, "/api/route",
               http::answer_now([](const http::Request&) { return text_answer("posted"); }));
    // The parameter is dereferenced without a check, since the handler runs only after the pattern
    // has matched. It is the decoded segment: imoca%2060 answers "boat imoca 60".
    router.add(http::Method::get, "/api/boats/{id}", http::answer_now([](const http::Request& r) {
                   return text_answer("boat " + std::string(*r.param("id")));
               }));
    // {*path} takes the rest of the path, slashes included and escapes left as sent. The bar in
    // the answer shows where the two parameters part: /api/lab/wind/a/b%20c.js gives
    // "wind|a/b%20c.js".
    router.add(http::Method::get, "/api/lab/{name}/{*path}", http::answer_now([](const http::Request& r) {
                   return text_answer(std::string(*r.param("name")) + "|" + std::string(*r.param("path")));
               }));
    // Added before the literal path that it also matches: a router that took the first match in
    // order of adding would answer "relayed" for /tiles/coast.pmtiles, where the case wants
    // "file".
    router.add(http::Method::get, "/tiles/{name}",
               http::answer_now([](const http::Request&) { return text_answer("relayed"); }));
    router.add(http::Method::get, "/tiles/coast.pmtiles",
               http::answer_now([](const http::Request&) { return text_answer("file"); }));
    if (with_fallback) {
        router.fallback(http::answer_now([](const http::Request&) { return text_answer("page"); }));
    }
    return router;
}

TEST(Router, AnswersByMethodAndPath) {
    struct Case {
        const char* name;
        bool fallback;
        const char* method;
        const char* path;
        long status;
        const char* body;
    };
    // Under /api an unmatched path answers 404 with a JSON error even where a fallback exists. The
    // prefix counts by whole segment: /api is under it, /apiary is not. The message quotes the
    // path without its query and with its escapes, so /api/a%22b?x=1 is named as /api/a%22b. A
    // known path with a wrong method answers 405 with an empty body.
    const Case cases[] = {
        {"health", false, "GET", "/api/health", 200,
         R"({"status":"ok","version":"0.1.0","land":"Natural Earth 1:10m","landFrom":"packaged"})"},
        {"a POST route asked with DELETE", false, "DELETE", "/api/route", 405, ""},
        {"a GET route asked with POST", false, "POST", "/api/health", 405, ""},
        {"no route under /api, no fallback", false, "GET", "/api/none", 404,
         R"({"error":"no such endpoint: /api/none"})"},
        {"no route under /api, the fallback", true, "GET", "/api/none", 404,
         R"({"error":"no such endpoint: /api/none"})"},
        {"/api itself is no page", true, "POST", "/api", 404, R"({"error":"no such endpoint: /api"})"},
        {"the path as sent", true, "GET", "/api/a%22b?x=1", 404, R"({"error":"no such endpoint: /api/a%22b"})"},
        {"no route elsewhere, no fallback", false, "GET", "/nothing", 404, ""},
        {"no route elsewhere, the fallback", true, "GET", "/nothing", 200, "page"},
        {"a path that only begins like the API", true, "GET", "/apiary", 200, "page"},
        {"405 before the fallback", true, "DELETE", "/api/route", 405, ""},
        {"a decoded segment", false, "GET", "/api/boats/imoca%2060", 200, "boat imoca 60"},
        {"a segment never spans a slash", false, "GET", "/api/boats/a/b", 404,
         R"({"error":"no such endpoint: /api/boats/a/b"})"},
        {"an empty segment is no segment", false, "GET", "/api/boats/", 404,
         R"({"error":"no such endpoint: /api/boats/"})"},
        {"the rest of the path as sent", false, "GET", "/api/lab/wind/a/b%20c.js", 200, "wind|a/b%20c.js"},
        {"a literal path wins over a parameter", false, "GET", "/tiles/coast.pmtiles", 200, "file"},
        {"a parameter takes the others", false, "GET", "/tiles/coast-gshhg.pmtiles", 200, "relayed"},
        {"a trailing slash is another path", false, "GET", "/api/health/", 404,
         R"({"error":"no such endpoint: /api/health/"})"},
    };
    TestServer plain(table(false));
    TestServer paged(table(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call call;
        call.method = c.method;
        call.path = c.path;
        const auto answer = fetch(c.fallback ? paged.port() : plain.port(), call);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
    }
}

TEST(Router, NotAllowedNamesThePathsMethods) {
    TestServer server(table(false));
    Call call;
    call.method = "POST";
    call.path = "/api/health";
    // The 405 lists the methods the path does take; HEAD stands beside GET although nobody asked
    // for either.
    EXPECT_EQ(fetch(server.port(), call).header("Allow"), "GET, HEAD");
}

TEST(Router, HeadAnswersAsGetWithoutABody) {
    TestServer server(table(false));
    // Both requests send the same Accept-Encoding, because the whole header sets are compared
    // below and a different encoding could change them.
    const auto got = get(server.port(), "/api/health", {"Accept-Encoding: gzip"});
    Call head;
    head.method = "HEAD";
    head.path = "/api/health";
    head.headers = {"Accept-Encoding: gzip"};
    const auto headed = fetch(server.port(), head);
    EXPECT_EQ(headed.status, got.status);
    EXPECT_EQ(headed.headers, got.headers);
    EXPECT_EQ(headed.body, "");
    // The length is that of the body GET would send, here the size of the one just fetched,
    // although HEAD itself sends none.
    EXPECT_EQ(headed.header("Content-Length"), std::to_string(got.body.size()));
}

TEST(Router, HealthWithoutALandIndexAnswersNull) {
    http::Router router;
    add_health_route(router, [] { return std::optional<std::string>(); });
    TestServer server(std::move(router));
    const auto answer = get(server.port(), "/api/health");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, R"({"status":"ok","version":"0.1.0","land":null,"landFrom":null})");
    EXPECT_EQ(answer.header("Content-Type"), "application/json");
}

TEST(Router, AHandlerThatDropsItsReplyAnswers500) {
    http::Router router;
    // The Reply is taken by value and destroyed unused when the handler returns. The server has to
    // turn that into a 500, or the client would wait for an answer that never comes.
    router.add(http::Method::get, "/api/forgot", [](http::Request, http::Reply) {});
    TestServer server(std::move(router));
    const auto answer = get(server.port(), "/api/forgot");
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, R"({"error":"the request's handler gave no answer"})");
}

TEST(Router, MergeTakesTheOtherRoutesAndEndsOnADuplicate) {
    const auto answer = [](std::uint16_t status) {
        return http::answer_now([status](const http::Request&) {
            http::Response response;
            response.status = status;
            return response;
        });
    };
    http::Router first;
    first.add(http::Method::get, "/api/a", answer(200));
    http::Router second;
    // POST /api/a is no duplicate of the first router's GET /api/a, since a route is told by
    // method and path together.
    second.add(http::Method::post, "/api/a", answer(201)).add(http::Method::get, "/api/b", answer(202));
    first.merge(std::move(second));
    EXPECT_TRUE(std::holds_alternative<http::Router::Found>(first.find(http::Method::post, "/api/a")));
    EXPECT_TRUE(std::holds_alternative<http::Router::Found>(first.find(http::Method::get, "/api/b")));

    http::Router again;
    again.add(http::Method::get, "/api/b", answer(200));
    // EXPECT_DEATH runs the merge in a child process and matches its stderr, so the test itself
    // goes on afterwards.
    EXPECT_DEATH(first.merge(std::move(again)), "two routers declare GET /api/b");
}

TEST(Server, ReportsItsPortAndRefusesATakenOne) {
    TestServer first(table(false));
    // Port 0 would ask the system for some free port, and the second start below could then
    // succeed.
    ASSERT_NE(first.port(), 0);
    // Started without the TestServer wrapper so that the error can be read. The first server is
    // still in scope and holds the port.
    auto second =
        http::Server::start(std::make_shared<const http::Router>(table(false)), {.port = first.port(), .threads = 1});
    ASSERT_FALSE(second.has_value());
    EXPECT_TRUE(second.error().chain().starts_with("cannot serve on 127.0.0.1:" + std::to_string(first.port()) + ": "))
        << second.error().chain();
}

}  // namespace
}  // namespace mrv::api
