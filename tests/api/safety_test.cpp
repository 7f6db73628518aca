// Who may talk to the API, through a real server: the Host must be this computer's loopback port,
// and only the extension's routes answer other sites, with permissive cross-origin headers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/health.hpp"
#include "api/http_client.hpp"
#include "api/test_server.hpp"

namespace mrv::api {
namespace {

using testing_support::Call;
using testing_support::fetch;
using testing_support::TestServer;

Router routes() {
    Router router;
    add_health_route(router, [] { return std::nullopt; });
    const Handler ok = answer_now([](const Request&) {
        Response r;
        r.body = "ok";
        return r;
    });
    router.add(Method::get, "/api/game/boat", ok);
    router.add(Method::post, "/api/game/boat", ok);
    router.add(Method::get, "/api/races", ok);
    router.add(Method::post, "/api/races/{id}/zones", ok);
    router.add(Method::post, "/api/route", ok);
    return router;
}

TEST(Safety, RefusesOtherHostsAndOtherSites) {
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        std::vector<std::string> headers;  // "{port}" stands for the server's port
        long status;
        bool cross_origin;  // the answer carries Access-Control-Allow-Origin: *
    };
    const Case cases[] = {
        {"the loopback address", "GET", "/api/health", {}, 200, false},
        {"localhost", "GET", "/api/health", {"Host: localhost:{port}"}, 200, false},
        {"localhost in capitals", "GET", "/api/health", {"Host: LocalHost:{port}"}, 200, false},
        {"a name ending in localhost", "GET", "/api/health", {"Host: evil.localhost:{port}"}, 403, false},
        {"another host", "GET", "/api/health", {"Host: example.org"}, 403, false},
        {"another port", "GET", "/api/health", {"Host: 127.0.0.1:1"}, 403, false},
        {"no port", "GET", "/api/health", {"Host: localhost"}, 403, false},
        {"no Host", "GET", "/api/health", {"Host:"}, 403, false},
        {"another host on the extension's route", "GET", "/api/game/boat", {"Host: example.org"}, 403, false},
        {"the page's own origin", "GET", "/api/health", {"Origin: http://127.0.0.1:{port}"}, 200, false},
        {"the page's origin by name", "GET", "/api/health", {"Origin: http://localhost:{port}"}, 200, false},
        {"another site", "GET", "/api/health", {"Origin: https://example.org"}, 403, false},
        {"https on the own port", "GET", "/api/health", {"Origin: https://127.0.0.1:{port}"}, 403, false},
        {"a null origin", "POST", "/api/route", {"Origin: null"}, 403, false},
        {"another site on a page route", "GET", "/api/races", {"Origin: https://example.org"}, 403, false},
        {"another site on the extension's route", "GET", "/api/game/boat", {"Origin: https://example.org"}, 200, true},
        {"another site posting zones", "POST", "/api/races/r1/zones", {"Origin: https://example.org"}, 200, true},
        {"the extension's preflight",
         "OPTIONS",
         "/api/game/boat",
         {"Origin: https://example.org", "Access-Control-Request-Method: POST"},
         200,
         true},
        {"the zones' preflight",
         "OPTIONS",
         "/api/races/r1/zones",
         {"Origin: https://example.org", "Access-Control-Request-Method: POST"},
         200,
         true},
        {"a preflight to a page route",
         "OPTIONS",
         "/api/health",
         {"Origin: https://example.org", "Access-Control-Request-Method: POST"},
         403,
         false},
    };
    TestServer server(routes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call call;
        call.method = c.method;
        call.path = c.path;
        for (std::string h : c.headers) {
            if (const auto at = h.find("{port}"); at != std::string::npos)
                h.replace(at, 6, std::to_string(server.port()));
            call.headers.push_back(h);
        }
        const auto answer = fetch(server.port(), call);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.header("Access-Control-Allow-Origin").has_value(), c.cross_origin);
        if (c.status == 403) {
            EXPECT_EQ(answer.header("Content-Type"), "application/json");
            const auto body = nlohmann::json::parse(answer.body, nullptr, false);
            EXPECT_TRUE(body.is_object() && body.size() == 1 && body.contains("error")) << answer.body;
        }
    }
}

TEST(Safety, ThePreflightAllowsAnything) {
    TestServer server(routes());
    Call call;
    call.method = "OPTIONS";
    call.path = "/api/game/boat";
    call.headers = {"Origin: https://example.org", "Access-Control-Request-Method: DELETE",
                    "Access-Control-Request-Headers: x-custom"};
    const auto answer = fetch(server.port(), call);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(answer.header("Access-Control-Allow-Methods"), "*");
    EXPECT_EQ(answer.header("Access-Control-Allow-Headers"), "*");
    EXPECT_EQ(answer.header("Access-Control-Expose-Headers"), "*");
}

}  // namespace
}  // namespace mrv::api
