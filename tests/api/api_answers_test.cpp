// The API as the program serves it: the state built from a data directory, the router built
// from the state, a real server on loopback, asked as curl asks.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/build_router.hpp"
#include "api/build_state.hpp"
#include "land_writer.hpp"
#include "state_fixture.hpp"
#include "support/http_client.hpp"
#include "support/test_server.hpp"

namespace mrv::api::test {
namespace {

using test_support::Call;
using test_support::fetch;
using test_support::get;
using test_support::TestServer;

// The expected bodies below spell this text out, so a change here must be made there too.
constexpr std::string_view kLandSource = "a square island";

// Writes a one-box land index at the place where the land setting "f" is expected to find it. A
// failed write is recorded but does not stop the test, so later checks on the land may fail along
// with it.
void write_land(const fs::path& data_dir) {
    land_writer::LandShapes shapes;
    shapes.source = std::string(kLandSource);
    shapes.add_box(10, 10, 12, 12);
    auto w = land_writer::write_index(shapes, (data_dir / "land" / "land-f.bin").string());
    if (!w) ADD_FAILURE() << w.error().chain();
}

// Each header is one whole "Name: value" line, as the callers below pass them.
Call call(std::string method, std::string path, std::vector<std::string> headers = {}) {
    Call c;
    c.method = std::move(method);
    c.path = std::move(path);
    c.headers = std::move(headers);
    return c;
}

// A server over a state built from the configuration.
std::unique_ptr<TestServer> serve(const ApiConfig& config, const std::optional<fs::path>& web_dir = std::nullopt) {
    // A failure is recorded and null returned, because the ASSERT macros cannot be used in a
    // function that returns a value. Callers therefore check for null before they use the server.
    auto built = build_state(config);
    if (!built) {
        ADD_FAILURE() << built.error().chain();
        return nullptr;
    }
    auto router = build_router(built->state, web_dir);
    if (!router) {
        ADD_FAILURE() << router.error().chain();
        return nullptr;
    }
    return std::make_unique<TestServer>(std::move(*router));
}

TEST(ApiAnswers, HealthNamesTheLandIndexOrNull) {
    struct Case {
        std::string name;
        std::string land;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"default index present", "f",
         R"({"status":"ok","version":"0.1.0","land":"a square island","landFrom":"downloaded"})"},
        {"no land", "none", R"({"status":"ok","version":"0.1.0","land":null,"landFrom":null})"},
    };
    TempDir dir;
    // One data directory serves both cases, so the second shows that "none" leaves an index unread
    // even though the file is there.
    write_land(dir.path() / "data");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ApiConfig config = base_config(dir.path());
        config.land = k.land;
        auto server = serve(config);
        ASSERT_NE(server, nullptr);
        const auto answer = get(server->port(), "/api/health");
        EXPECT_EQ(answer.status, 200);
        // The whole body is compared, so the order of the fields and the version text count as
        // well.
        EXPECT_EQ(answer.body, k.body);
        EXPECT_EQ(answer.header("Content-Type"), "application/json");
    }
}

TEST(ApiAnswers, FetchReportsNoPassesAndWhetherTheLandIsAwaited) {
    struct Case {
        std::string name;
        std::string land;
        bool land_file;
        std::optional<std::string> files_url;
        std::string body;
    };
    // The land is pending only when the default index is wanted, its file is absent and a file
    // host is set. The second case meets all three conditions; each of the others changes just one
    // of them.
    const std::vector<Case> cases = {
        {"index loaded", "f", true, "http://127.0.0.1:9/",
         R"({"passes":[],"errors":[],"land":"a square island","landPending":false})"},
        {"default index awaited from the file host", "f", false, "http://127.0.0.1:9/",
         R"({"passes":[],"errors":[],"land":null,"landPending":true})"},
        {"no file host", "f", false, std::nullopt, R"({"passes":[],"errors":[],"land":null,"landPending":false})"},
        {"land off", "none", false, "http://127.0.0.1:9/",
         R"({"passes":[],"errors":[],"land":null,"landPending":false})"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh directory for each case, so that an index written for the first is not found by
        // the next. It is declared before the server and so is removed after the server has gone.
        TempDir dir;
        if (k.land_file) write_land(dir.path() / "data");
        ApiConfig config = base_config(dir.path());
        config.land = k.land;
        config.files_url = k.files_url;
        auto server = serve(config);
        ASSERT_NE(server, nullptr);
        const auto answer = get(server->port(), "/api/fetch");
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, k.body);
    }
}

TEST(ApiAnswers, HealthAnswersHeadAndRefusesOtherMethods) {
    TempDir dir;
    auto server = serve(base_config(dir.path()));
    ASSERT_NE(server, nullptr);
    // The GET answer is the yardstick for HEAD: the same type and the same length, although HEAD
    // carries no body. Comparing the two avoids fixing a length here.
    const auto got = get(server->port(), "/api/health");
    const auto head = fetch(server->port(), call("HEAD", "/api/health"));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.header("Content-Type"), got.header("Content-Type"));
    EXPECT_EQ(head.header("Content-Length"), got.header("Content-Length"));
    for (const std::string method : {"POST", "PUT", "DELETE"}) {
        SCOPED_TRACE(method);
        // 405 rather than 404: the path is known and only the method is refused.
        EXPECT_EQ(fetch(server->port(), call(method, "/api/health")).status, 405);
    }
}

TEST(ApiAnswers, WithoutAPageOtherPathsAreNotFound) {
    TempDir dir;
    auto server = serve(base_config(dir.path()));
    ASSERT_NE(server, nullptr);
    // Two kinds of 404: under /api/ a JSON error that names the path, elsewhere an empty body.
    const auto api = get(server->port(), "/api/none");
    EXPECT_EQ(api.status, 404);
    EXPECT_EQ(api.body, R"({"error":"no such endpoint: /api/none"})");
    const auto other = get(server->port(), "/none");
    EXPECT_EQ(other.status, 404);
    EXPECT_EQ(other.body, "");
}

TEST(ApiAnswers, ThePageAnswersEveryOtherPath) {
    TempDir dir;
    const std::string index = "<!doctype html><title>page</title>";
    write_bytes(dir.path() / "web" / "index.html", index);
    write_bytes(dir.path() / "web" / "assets" / "app.js", "let page = 1;");
    auto server = serve(base_config(dir.path()), dir.path() / "web");
    ASSERT_NE(server, nullptr);
    struct Case {
        std::string method;
        std::string path;
        long status;
        std::string body;
    };
    // An unknown path outside /api/ gets the index with status 200, while an unknown endpoint
    // keeps its JSON 404 even with a page present. An existing asset is sent as itself, and a POST
    // to it is refused with an empty body.
    const std::vector<Case> cases = {
        {"GET", "/api/none", 404, R"({"error":"no such endpoint: /api/none"})"},
        {"GET", "/none", 200, index},
        {"GET", "/", 200, index},
        {"GET", "/assets/app.js", 200, "let page = 1;"},
        {"POST", "/assets/app.js", 405, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.method + " " + k.path);
        // The page is sent as it is, even to a client that takes gzip.
        const auto answer = fetch(server->port(), call(k.method, k.path, {"Accept-Encoding: gzip"}));
        EXPECT_EQ(answer.status, k.status);
        EXPECT_EQ(answer.body, k.body);
        // The page's answers are never kept; an unknown endpoint's JSON error is the API's own.
        if (!k.path.starts_with("/api/")) {
            EXPECT_EQ(answer.header("Cache-Control"), "no-cache");
        }
        // Checked for the JSON 404 too, so that answer is also expected uncompressed although the
        // request accepts gzip.
        EXPECT_FALSE(answer.header("Content-Encoding").has_value());
    }
}

TEST(ApiAnswers, TileFilesPresentAtStartAreServedWithRanges) {
    TempDir dir;
    // Written before the server is built, since the tile routes depend on which files are there at
    // start.
    write_bytes(dir.path() / "data" / "map" / "coast.pmtiles", "PMTiles-bytes");
    auto server = serve(base_config(dir.path()));
    ASSERT_NE(server, nullptr);
    // Both ends of a byte range are included, so 0-6 is seven bytes, "PMTiles". The file has 13
    // bytes, so a range that starts at 100 lies past its end and gets 416.
    const auto part = get(server->port(), "/tiles/coast.pmtiles", {"Range: bytes=0-6"});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, "PMTiles");
    const auto beyond = get(server->port(), "/tiles/coast.pmtiles", {"Range: bytes=100-"});
    EXPECT_EQ(beyond.status, 416);
    // The other archive was not there at start: no file route answers it.
    EXPECT_EQ(get(server->port(), "/tiles/coast-gshhg.pmtiles").status, 404);
}

TEST(ApiAnswers, APageFolderWithoutIndexIsRefused) {
    TempDir dir;
    write_bytes(dir.path() / "web" / "assets" / "app.js", "let page = 1;");
    // Builds the state and router directly, because serve() would record the refusal expected here
    // as a test failure.
    auto built = build_state(base_config(dir.path()));
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    auto router = build_router(built->state, dir.path() / "web");
    ASSERT_FALSE(router.has_value());
    // The message contains the folder's path, which differs from run to run, so the expected text
    // is put together from the temporary directory.
    EXPECT_EQ(router.error().chain(), "no index.html in " + (dir.path() / "web").string() +
                                          ": build the web app first (cd web && npm run build)");
}

TEST(ApiAnswers, CompressionFollowsTheClientsChoice) {
    struct Case {
        std::string accept;
        std::optional<std::string> encoding;
    };
    // Brotli is not offered: "br, gzip" falls to gzip although br is listed first, and br alone
    // gets a plain answer with status 200, not a refusal.
    const std::vector<Case> cases = {
        {"br, gzip", "gzip"},
        {"deflate", "deflate"},
        {"br", std::nullopt},
    };
    TempDir dir;
    auto server = serve(base_config(dir.path()));
    ASSERT_NE(server, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.accept);
        const auto answer = get(server->port(), "/api/health", {"Accept-Encoding: " + k.accept});
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.header("Content-Encoding"), k.encoding);
    }
}

TEST(ApiAnswers, OnlyLoopbackHostsAndTheApisOwnOrigin) {
    TempDir dir;
    auto server = serve(base_config(dir.path()));
    ASSERT_NE(server, nullptr);
    // The port is known only once the server runs, so the headers that must match it are built
    // afterwards.
    const std::string port = std::to_string(server->port());
    struct Case {
        std::string name;
        std::vector<std::string> headers;
        long status;
    };
    const std::vector<Case> cases = {
        {"another host", {"Host: example.org"}, 403},
        {"another port", {"Host: 127.0.0.1:1"}, 403},
        {"localhost", {"Host: localhost:" + port}, 200},
        {"another origin", {"Origin: https://example.org"}, 403},
        {"the API's origin", {"Origin: http://127.0.0.1:" + port}, 200},
        {"the API's origin by name", {"Origin: http://localhost:" + port}, 200},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto answer = get(server->port(), "/api/health", k.headers);
        EXPECT_EQ(answer.status, k.status);
        if (k.status == 403) {
            EXPECT_EQ(answer.header("Content-Type"), "application/json");
            // Only the start of the error is fixed, so the wording of the message can change
            // without breaking this test.
            EXPECT_TRUE(answer.body.starts_with(R"({"error":")")) << answer.body;
        }
    }
}

TEST(ApiAnswers, PreflightsAnswerOnlyTheGamesSitesOnTheExtensionsRoutes) {
    TempDir dir;
    auto server = serve(base_config(dir.path()));
    ASSERT_NE(server, nullptr);
    // Chrome extension ids are 32 letters from a to p; this one is that run of sixteen, twice.
    const std::string extension = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";
    const std::vector<std::string> preflight = {"Origin: " + extension, "Access-Control-Request-Method: POST"};
    const auto game = fetch(server->port(), call("OPTIONS", "/api/game/boat", preflight));
    // Any success status will do; what counts is that the allowed origin repeats the caller's own.
    EXPECT_LT(game.status, 300);
    EXPECT_EQ(game.header("Access-Control-Allow-Origin"), extension);
    // The same origin and headers on a route outside the extension's: only the missing allow
    // header is checked, not the status, because without that header a browser blocks the
    // cross-origin call.
    const auto health = fetch(server->port(), call("OPTIONS", "/api/health", preflight));
    EXPECT_FALSE(health.header("Access-Control-Allow-Origin").has_value());
    // The reverse of the previous request: a route open to the extension, asked from a foreign
    // origin. It is refused outright with 403 and given no allow header.
    const auto other = fetch(
        server->port(),
        call("OPTIONS", "/api/game/boat", {"Origin: https://example.org", "Access-Control-Request-Method: POST"}));
    EXPECT_EQ(other.status, 403);
    EXPECT_FALSE(other.header("Access-Control-Allow-Origin").has_value());
}

}  // namespace
}  // namespace mrv::api::test
