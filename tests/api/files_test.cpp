// Files from disk through a real server: the tile files with byte ranges, the page service as the
// fallback, and paths that try to leave their folder.
#include <gtest/gtest.h>

#include "api/files/page_service.hpp"
#include "api/files/tile_files.hpp"
#include "api/temp_dir.hpp"
#include "http/file_answer.hpp"
#include "http/request_path.hpp"
#include "support/http_client.hpp"
#include "support/test_server.hpp"

namespace mrv::api {
namespace {

using test_support::Call;
using test_support::fetch;
using test_support::get;
using test_support::TestServer;
using testing_support::TempDir;

constexpr const char* kIndex = "<!doctype html><title>page</title>";
constexpr const char* kScript = "console.log('the page');";
// Each byte tells its own offset: the digits are 0 to 9 and the letters a to j are 10 to 19. A
// range that is off by one shows at once in the body.
constexpr const char* kTiles = "0123456789abcdefghij";  // 20 bytes

http::Router tiled(const TempDir& data) {
    http::Router router;
    router.add(http::Method::get, "/tiles/{name}", http::answer_now([](const http::Request&) {
                   http::Response r;
                   r.body = "relayed";
                   return r;
               }));
    // Added after the pattern route for the same path, yet a file that is present must be served
    // from disk and not by the pattern.
    add_tile_files(router, data.path());
    return router;
}

TEST(TileFiles, ServesByteRanges) {
    struct Case {
        const char* name;
        const char* range;  // none when null
        long status;
        const char* body;
        const char* content_range;
    };
    // The last position is included, so 2-5 is four bytes. A suffix counts back from the end: -3
    // of 20 bytes is 17 to 19. An end past the file is cut to 19, but a start at 20 or an empty
    // suffix has nothing to send and gives 416 with the size. A header that is not a single byte
    // range is ignored.
    const Case cases[] = {
        {"the whole file", nullptr, 200, kTiles, ""},
        {"a range", "bytes=2-5", 206, "2345", "bytes 2-5/20"},
        {"from an offset", "bytes=15-", 206, "fghij", "bytes 15-19/20"},
        {"the last bytes", "bytes=-3", 206, "hij", "bytes 17-19/20"},
        {"an end past the file", "bytes=18-99", 206, "ij", "bytes 18-19/20"},
        {"a start past the file", "bytes=20-", 416, "", "bytes */20"},
        {"no bytes at the end", "bytes=-0", 416, "", "bytes */20"},
        {"several ranges: the whole file", "bytes=0-1,4-5", 200, kTiles, ""},
        {"another unit: the whole file", "items=0-1", 200, kTiles, ""},
    };
    TempDir data;
    data.write("map/coast.pmtiles", kTiles);
    TestServer server(tiled(data));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asks for gzip on purpose; without it, an answer that is not compressed would prove
        // nothing.
        std::vector<std::string> headers{"Accept-Encoding: gzip"};
        if (c.range) headers.push_back(std::string("Range: ") + c.range);
        const auto answer = get(server.port(), "/tiles/coast.pmtiles", headers);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.header("Content-Range").value_or(""), c.content_range);
        EXPECT_FALSE(answer.header("Content-Encoding")) << "tile files are never compressed";
    }
    // Only coast.pmtiles was written, so the other tile name falls through to the pattern route.
    EXPECT_EQ(get(server.port(), "/tiles/coast-gshhg.pmtiles").body, "relayed") << "absent at start";
}

TEST(TileFiles, AFileThatArrivesLaterIsLeftToTheRelay) {
    TempDir data;
    // The router is built while the folder is still empty. Which files are served from disk is
    // settled then, so the write below changes nothing for this server.
    TestServer server(tiled(data));
    data.write("map/coast.pmtiles", kTiles);
    EXPECT_EQ(get(server.port(), "/tiles/coast.pmtiles").body, "relayed");
}

http::Router paged(const TempDir& web) {
    http::Router router;
    // A POST route with an empty answer. It is there so that a GET of the same path can be told
    // apart from an unknown endpoint: 405 for the first, 404 for the second.
    router.add(http::Method::post, "/api/route",
               http::answer_now([](const http::Request&) { return http::Response{}; }));
    auto page = page_service(web.path());
    EXPECT_TRUE(page.has_value());
    // The check above does not stop the function, so the page is used only if it was made.
    if (page) router.fallback(std::move(*page));
    return router;
}

TEST(PageService, AnswersThePagesPaths) {
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        long status;
        const char* body;
        const char* type;
    };
    // A path that matches no file gets the index with 200, which lets the page handle its own
    // addresses such as /routes/r1. Under /api/ the same miss is a 404 in JSON, so a caller does
    // not take HTML for an answer. Methods other than GET and HEAD are refused with 405, whether
    // or not the path names a file.
    const Case cases[] = {
        {"the root", "GET", "/", 200, kIndex, "text/html"},
        {"a script", "GET", "/assets/app.js", 200, kScript, "text/javascript"},
        {"an escaped name", "GET", "/assets/my%20file.txt", 200, "spaced", "text/plain"},
        {"a folder's index", "GET", "/docs", 200, "docs", "text/html"},
        {"a page's own path", "GET", "/routes/r1", 200, kIndex, "text/html"},
        {"an unknown endpoint", "GET", "/api/none", 404, R"({"error":"no such endpoint: /api/none"})",
         "application/json"},
        {"HEAD of a script", "HEAD", "/assets/app.js", 200, "", "text/javascript"},
        {"a POST to a file", "POST", "/assets/app.js", 405, "", ""},
        {"a DELETE to the page", "DELETE", "/somewhere", 405, "", ""},
        {"a route's path, another method", "GET", "/api/route", 405, "", ""},
    };
    TempDir web;
    web.write("index.html", kIndex);
    web.write("assets/app.js", kScript);
    web.write("assets/my file.txt", "spaced");
    web.write("docs/index.html", "docs");
    TestServer server(paged(web));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call call;
        call.method = c.method;
        call.path = c.path;
        call.headers = {"Accept-Encoding: gzip"};
        const auto answer = fetch(server.port(), call);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.header("Content-Type").value_or(""), c.type);
        EXPECT_FALSE(answer.header("Content-Encoding")) << "the page is never compressed";
        // Paths outside /api/ must carry no-cache whatever their status, the 405 answers included.
        if (!std::string_view(c.path).starts_with("/api/")) {
            EXPECT_EQ(answer.header("Cache-Control"), "no-cache");
        }
    }
}

TEST(PageService, AFolderWithoutIndexIsRefused) {
    TempDir web;
    // The folder is checked when the service is made, so a missing index is an error at the start
    // and not a 404 later.
    const auto page = page_service(web.path());
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().chain(),
              "no index.html in " + web.path().string() + ": build the web app first (cd web && npm run build)");
}

TEST(PageService, NothingOutsideTheFolderIsServed) {
    // The ways up: plain dots, dots and slashes as percent escapes in either case, a backslash, a
    // zero byte, a doubled slash and a symbolic link. %252e decodes once to the literal text %2e;
    // a second decoding would turn it into a dot.
    const char* paths[] = {
        "/../../etc/passwd",
        "/assets/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E/%2E%2E/secret.txt",
        "/%252e%252e/secret.txt",
        "/..%2fsecret.txt",
        "/assets%2f..%2f..%2fsecret.txt",
        "/..%5csecret.txt",
        "/assets/app.js%00.txt",
        "/link/secret.txt",
        "//secret.txt",
    };
    TempDir root;
    root.write("secret.txt", "secret");
    root.write("web/index.html", kIndex);
    root.write("web/assets/app.js", kScript);
    // The link sits inside the served folder but points to its parent, so /link/secret.txt has no
    // dots in it and would still reach the secret.
    std::filesystem::create_directory_symlink(root.path(), root.path() / "web" / "link");
    http::Router router;
    auto page = page_service(root.path() / "web");
    ASSERT_TRUE(page.has_value());
    router.fallback(std::move(*page));
    TestServer server(std::move(router));
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        Call call;
        call.path = path;
        // Sends the path as written. If the dots were resolved before sending, the server would
        // not see the forms tested here.
        call.path_as_is = true;
        const auto answer = fetch(server.port(), call);
        // Either answer is fine: a refused path gives 404, and a name that is merely unknown gives
        // the index. A 200 must therefore have the index as its body, which rules out the secret.
        EXPECT_TRUE(answer.status == 200 || answer.status == 404) << answer.status;
        if (answer.status == 200) {
            EXPECT_EQ(answer.body, kIndex);
        }
    }
}

TEST(RequestPath, DecodesOnceAndRefusesEscapes) {
    struct Case {
        const char* path;
        // No value means the path is refused, while an empty list is the valid result for "/".
        std::optional<std::vector<std::string>> segments;
    };
    // Empty and "." segments are dropped, and the test for dots comes after decoding, so %2e is
    // dropped like a plain dot. A ".." refuses the whole path, even /a/../b, which would stay
    // inside. An escaped slash, backslash or zero byte is refused as well, since one segment must
    // not turn into two.
    const Case cases[] = {
        {"/a/b", std::vector<std::string>{"a", "b"}},
        {"/a//./b/", std::vector<std::string>{"a", "b"}},
        {"/a%20b", std::vector<std::string>{"a b"}},
        {"/%252e%252e", std::vector<std::string>{"%2e%2e"}},
        {"/%2e/a", std::vector<std::string>{"a"}},
        {"/a/../b", std::nullopt},
        {"/%2e%2e/b", std::nullopt},
        {"/a%2fb", std::nullopt},
        {"/a%5Cb", std::nullopt},
        {"/a%00b", std::nullopt},
        {"/", std::vector<std::string>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(http::decode_path_segments(c.path), c.segments);
    }
}

}  // namespace
}  // namespace mrv::api
