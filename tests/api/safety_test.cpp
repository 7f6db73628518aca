// Who may talk to the API, through a real server: the Host must be this computer's loopback port,
// and only the extension's routes answer other sites: the game's own and the browser extensions',
// each named in its answer.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/health.hpp"
#include "http/game_origins.hpp"
#include "support/http_client.hpp"
#include "support/test_server.hpp"

namespace mrv::api {
namespace {

using test_support::Call;
using test_support::fetch;
using test_support::TestServer;

// Apart from health, the routes share one handler that answers "ok", so the body tells whether a
// request got past the origin checks. OPTIONS is registered nowhere here, and neither is
// /api/game/fleet, yet their preflights are expected to be answered: that happens ahead of the
// routes.
http::Router routes() {
    http::Router router;
    // The callback returns nullopt, and the tests expect health to answer 200 with it.
    add_health_route(router, [] { return std::nullopt; });
    const http::Handler ok = http::answer_now([](const http::Request&) {
        http::Response r;
        r.body = "ok";
        return r;
    });
    router.add(http::Method::get, "/api/game/boat", ok);
    router.add(http::Method::post, "/api/game/boat", ok);
    router.add(http::Method::get, "/api/races", ok);
    router.add(http::Method::post, "/api/races/{id}/zones", ok);
    router.add(http::Method::post, "/api/route", ok);
    return router;
}

// These are whole header lines, ready to go into a call. Tests that need the bare origin cut off
// the first 8 characters, the length of "Origin: ".
constexpr const char* kGame = "Origin: https://www.virtualregatta.com";
// The id is 32 letters from a to p, the form Chrome gives its extensions. Firefox uses a UUID
// instead, as in the next constant.
constexpr const char* kChrome = "Origin: chrome-extension://abcdefghijklmnopabcdefghijklmnop";
constexpr const char* kFirefox = "Origin: moz-extension://0f2c3b9a-1d4e-4f6a-8b7c-9d0e1f2a3b4c";

// Each case sends one request and checks three things: the status, whether the answer names an
// allowed origin and which, and the form of the body. Host and Origin are judged separately, so a
// wrong Host is refused even on a route that is open to the game.
TEST(Safety, RefusesOtherHostsAndOtherSites) {
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        std::vector<std::string> headers;  // "{port}" stands for the server's port
        long status;
        std::optional<std::string> allowed;  // the answer's Access-Control-Allow-Origin
    };
    const std::string game = "https://www.virtualregatta.com";
    const std::string chrome = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";
    const std::string firefox = "moz-extension://0f2c3b9a-1d4e-4f6a-8b7c-9d0e1f2a3b4c";
    const std::vector<std::string> preflight = {"Access-Control-Request-Method: POST"};
    // Takes the first list by value and appends to that copy, so that a table entry can add the
    // preflight header to its own Origin.
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Hosts and the game's origin match whatever their case, and the answer repeats the origin
    // just as it was sent, capitals included. Scheme, name and port must all match: http instead
    // of https, port 8443, or extra text before or after the name is refused. The page's own
    // origin is accepted everywhere but named only on the extension's routes. A request with two
    // Origin lines is refused even though the first is the game's.
    const Case cases[] = {
        {"the loopback address", "GET", "/api/health", {}, 200, {}},
        {"localhost", "GET", "/api/health", {"Host: localhost:{port}"}, 200, {}},
        {"localhost in capitals", "GET", "/api/health", {"Host: LocalHost:{port}"}, 200, {}},
        {"a name ending in localhost", "GET", "/api/health", {"Host: evil.localhost:{port}"}, 403, {}},
        {"another host", "GET", "/api/health", {"Host: example.org"}, 403, {}},
        {"another port", "GET", "/api/health", {"Host: 127.0.0.1:1"}, 403, {}},
        {"no port", "GET", "/api/health", {"Host: localhost"}, 403, {}},
        {"no Host", "GET", "/api/health", {"Host:"}, 403, {}},
        {"another host on the extension's route", "GET", "/api/game/boat", {"Host: example.org"}, 403, {}},
        {"the page's own origin", "GET", "/api/health", {"Origin: http://127.0.0.1:{port}"}, 200, {}},
        {"the page's origin by name", "GET", "/api/health", {"Origin: http://localhost:{port}"}, 200, {}},
        {"another site", "GET", "/api/health", {"Origin: https://example.org"}, 403, {}},
        {"https on the own port", "GET", "/api/health", {"Origin: https://127.0.0.1:{port}"}, 403, {}},
        {"a null origin", "POST", "/api/route", {"Origin: null"}, 403, {}},
        {"another site on a page route", "GET", "/api/races", {"Origin: https://example.org"}, 403, {}},
        {"the game on a page route", "POST", "/api/route", {kGame}, 403, {}},
        {"no origin on the extension's route", "GET", "/api/game/boat", {}, 200, {}},
        {"the page on the extension's route",
         "GET",
         "/api/game/boat",
         {"Origin: http://127.0.0.1:{port}"},
         200,
         "http://127.0.0.1:{port}"},
        {"the game", "POST", "/api/game/boat", {kGame}, 200, game},
        {"the game in capitals",
         "POST",
         "/api/game/boat",
         {"Origin: HTTPS://WWW.VirtualRegatta.com"},
         200,
         "HTTPS://WWW.VirtualRegatta.com"},
        {"Chrome's extension", "GET", "/api/game/boat", {kChrome}, 200, chrome},
        {"Firefox's extension", "POST", "/api/races/r1/zones", {kFirefox}, 200, firefox},
        {"the game posting zones", "POST", "/api/races/r1/zones", {kGame}, 200, game},
        {"another site on the extension's route", "GET", "/api/game/boat", {"Origin: https://example.org"}, 403, {}},
        {"another site posting zones", "POST", "/api/races/r1/zones", {"Origin: https://evil.example"}, 403, {}},
        {"null on the extension's route", "POST", "/api/game/boat", {"Origin: null"}, 403, {}},
        {"a look-alike ending in the game's name",
         "POST",
         "/api/game/boat",
         {"Origin: https://www.virtualregatta.com.evil.com"},
         403,
         {}},
        {"a look-alike beginning with it",
         "POST",
         "/api/game/boat",
         {"Origin: https://evilvirtualregatta.com"},
         403,
         {}},
        {"the game over plain http", "POST", "/api/game/boat", {"Origin: http://www.virtualregatta.com"}, 403, {}},
        {"the game on another port",
         "POST",
         "/api/game/boat",
         {"Origin: https://www.virtualregatta.com:8443"},
         403,
         {}},
        {"the game with a path", "POST", "/api/game/boat", {"Origin: https://www.virtualregatta.com/x"}, 403, {}},
        {"an extension id too short", "POST", "/api/game/boat", {"Origin: chrome-extension://abcdef"}, 403, {}},
        {"an extension scheme alone", "POST", "/api/game/boat", {"Origin: chrome-extension://"}, 403, {}},
        {"a web page's id for an extension",
         "POST",
         "/api/game/boat",
         {"Origin: chrome-extension://abcdefghijklmnopabcdefghijklmnop.evil.com"},
         403,
         {}},
        {"two origins, the first the game's",
         "POST",
         "/api/game/boat",
         {kGame, "Origin: https://evil.example"},
         403,
         {}},
        {"the game's preflight", "OPTIONS", "/api/game/boat", with({kGame}, preflight), 200, game},
        {"the extension's preflight", "OPTIONS", "/api/game/fleet", with({kChrome}, preflight), 200, chrome},
        {"the zones' preflight", "OPTIONS", "/api/races/r1/zones", with({kFirefox}, preflight), 200, firefox},
        {"another site's preflight",
         "OPTIONS",
         "/api/game/boat",
         with({"Origin: https://evil.example"}, preflight),
         403,
         {}},
        {"a null preflight", "OPTIONS", "/api/races/r1/zones", with({"Origin: null"}, preflight), 403, {}},
        {"a preflight to a page route",
         "OPTIONS",
         "/api/health",
         with({"Origin: https://example.org"}, preflight),
         403,
         {}},
        {"the game's preflight to a page route", "OPTIONS", "/api/route", with({kGame}, preflight), 403, {}},
    };
    // The port is known only once the server runs, so the table holds "{port}" and the real number
    // is put in when a case is sent.
    TestServer server(routes());
    const auto ported = [&server](std::string h) {
        // Replaces the first "{port}", 6 characters long; no text in the table holds it twice.
        if (const auto at = h.find("{port}"); at != std::string::npos) h.replace(at, 6, std::to_string(server.port()));
        return h;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call call;
        call.method = c.method;
        call.path = c.path;
        for (const std::string& h : c.headers) call.headers.push_back(ported(h));
        const auto answer = fetch(server.port(), call);
        EXPECT_EQ(answer.status, c.status);
        const auto allowed = answer.header("Access-Control-Allow-Origin");
        // Checked in both directions: the header must also be absent where none is expected, as on
        // the page routes and on each refusal.
        EXPECT_EQ(allowed.has_value(), c.allowed.has_value()) << allowed.value_or("");
        if (c.allowed) {
            // The expected origin goes through the same replacement, because the page's own origin
            // contains the port.
            EXPECT_EQ(*allowed, ported(*c.allowed));
        }
        // A refusal is a JSON object whose only key is "error". Parsing with exceptions turned off
        // gives a discarded value for malformed text, which then fails is_object instead of ending
        // the test with a throw.
        if (c.status >= 400) {
            EXPECT_EQ(answer.header("Content-Type"), "application/json");
            const auto body = nlohmann::json::parse(answer.body, nullptr, false);
            EXPECT_TRUE(body.is_object() && body.size() == 1 && body.contains("error")) << answer.body;
        } else if (c.method != std::string("OPTIONS") && c.path != std::string("/api/health")) {
            // Preflights and health are left out: a preflight does not reach the handler, and
            // health writes a body of its own. The method and path are C strings, hence the
            // std::string in the condition, which compares text and not pointers.
            EXPECT_EQ(answer.body, "ok") << "the route ran";
        }
    }
}

// The origin is named in the answer while methods and headers are given as "*". Since the answer
// then differs by origin, Vary has to say so, or a cache could hand one site's answer to another.
TEST(Safety, TheGamesRoutesAnswerVaryByOriginAndNeverStar) {
    TestServer server(routes());
    for (const char* origin : {kGame, kChrome}) {
        SCOPED_TRACE(origin);
        Call call;
        call.method = "OPTIONS";
        call.path = "/api/game/boat";
        // DELETE and x-custom belong to no route here; the preflight is answered all the same,
        // since it depends on the path and the origin.
        call.headers = {origin, "Access-Control-Request-Method: DELETE", "Access-Control-Request-Headers: x-custom"};
        const auto answer = fetch(server.port(), call);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), std::string(origin).substr(8));
        EXPECT_EQ(answer.header("Access-Control-Allow-Methods"), "*");
        EXPECT_EQ(answer.header("Access-Control-Allow-Headers"), "*");
        EXPECT_NE(answer.header("Vary").value_or("").find("origin"), std::string::npos);
    }
    // The plain request needs the same two headers as its preflight, as the browser checks the
    // origin again on the answer itself.
    Call get;
    get.path = "/api/game/boat";
    get.headers = {kChrome};
    const auto answer = fetch(server.port(), get);
    EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), std::string(kChrome).substr(8));
    EXPECT_NE(answer.header("Vary").value_or("").find("origin"), std::string::npos);
}

// The settings' sites join the game's; anything else stays refused.
TEST(Safety, AddedSitesJoinTheGames) {
    http::Router router = routes();
    router.game_origins(http::GameOrigins({"https://beta.game.example", "*", "null", "https://x.example/path"}));
    TestServer server(std::move(router));
    const std::pair<const char*, long> cases[] = {
        {"https://beta.game.example", 200},
        {"https://BETA.game.example", 200},
        {"https://www.virtualregatta.com", 200},
        {"https://game.example", 403},
        {"null", 403},
        {"*", 403},
        {"https://x.example/path", 403},
        {"https://x.example", 403},
    };
    for (const auto& [origin, status] : cases) {
        SCOPED_TRACE(origin);
        Call call;
        call.method = "POST";
        call.path = "/api/game/boat";
        call.headers = {std::string("Origin: ") + origin};
        EXPECT_EQ(fetch(server.port(), call).status, status);
    }
}

// Tests the two predicates on text alone, without a server.
TEST(Safety, WebAndExtensionOriginsByTable) {
    // A web origin is http or https, a host and possibly a port from 1 to 65535, and nothing more.
    // One slash at the end, a user name, a space or an empty first label makes it something else.
    // A port equal to the scheme's default, 443, is accepted.
    const std::pair<const char*, bool> web[] = {
        {"https://game.example", true},
        {"http://localhost:8083", true},
        {"https://a-b.example:443", true},
        {"https://game.example/", false},
        {"https://", false},
        {"ftp://game.example", false},
        {"https://game.example:0", false},
        {"https://game.example:65536", false},
        {"https://ga me.example", false},
        {"https://user@game.example", false},
        {"null", false},
        {"*", false},
        {"https://.example", false},
    };
    for (const auto& [text, ok] : web) EXPECT_EQ(http::is_web_origin(text), ok) << text;
    // The rules for extension ids are strict: a q is outside a to p, capitals are refused, unlike
    // in the game's host name, and a UUID needs its hyphens. A trailing slash or another browser's
    // scheme is refused as well.
    const std::pair<const char*, bool> extensions[] = {
        {"chrome-extension://abcdefghijklmnopabcdefghijklmnop", true},
        {"chrome-extension://abcdefghijklmnopabcdefghijklmnoq", false},
        {"chrome-extension://ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP", false},
        {"moz-extension://0f2c3b9a-1d4e-4f6a-8b7c-9d0e1f2a3b4c", true},
        {"moz-extension://0f2c3b9a1d4e4f6a8b7c9d0e1f2a3b4c", false},
        {"moz-extension://0f2c3b9a-1d4e-4f6a-8b7c-9d0e1f2a3b4c/", false},
        {"safari-web-extension://0f2c3b9a-1d4e-4f6a-8b7c-9d0e1f2a3b4c", false},
    };
    for (const auto& [text, ok] : extensions) EXPECT_EQ(http::is_extension_origin(text), ok) << text;
}

}  // namespace
}  // namespace mrv::api
