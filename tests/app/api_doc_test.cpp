// docs/api.md against the program's router: every route the router holds (the API's and the
// shell's, merged as at start) has its `### METHOD /path` heading, and every heading names a
// route, so the reference cannot drift from the code.
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <asio/io_context.hpp>

#include "api/build_router.hpp"
#include "api/build_state.hpp"
#include "api/state_fixture.hpp"
#include "app/actions_router.hpp"
#include "app/app_state.hpp"
#include "app/settings_router.hpp"
#include "app/update_check.hpp"
#include "app/update_router.hpp"
#include "app/updates.hpp"

namespace mrv::app::test {
namespace {

namespace fs = std::filesystem;

struct DocRoutes {
    std::vector<std::string> routes;  // "METHOD /path", in the doc's order
    std::vector<std::string> malformed;  // level-3 headings that are no route
};

// The level-3 headings of the doc: each one a method and a path, nothing else.
DocRoutes doc_routes(const std::string& text) {
    static const std::regex heading(R"(^### (GET|POST|PUT|DELETE|PATCH) (/\S*)$)");
    DocRoutes doc;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("### ")) continue;
        std::smatch m;
        if (std::regex_match(line, m, heading)) {
            doc.routes.push_back(m[1].str() + " " + m[2].str());
        } else {
            doc.malformed.push_back(line);
        }
    }
    return doc;
}

std::string read_doc() {
    std::ifstream in(fs::path(MRV_SOURCE_DIR) / "docs" / "api.md", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program's router over a state built from a fresh data folder: the API's routes with the
// shell's merged in, as the program's start does.
struct ProgramRouter {
    api::test::TempDir dir;
    asio::io_context io;  // never run: the update service here has no address and no loop
    http::Router router;
    bool ok = false;

    // `before` touches the data folder before the state is built.
    explicit ProgramRouter(const std::function<void(const fs::path& data)>& before = {}) {
        const api::ApiConfig config = api::test::base_config(dir.path());
        if (before) before(config.data_dir);
        auto built = api::build_state(config);
        if (!built) {
            ADD_FAILURE() << built.error().chain();
            return;
        }
        auto made = api::build_router(built->state, std::nullopt);
        if (!made) {
            ADD_FAILURE() << made.error().chain();
            return;
        }
        auto app = std::make_shared<AppState>();
        app->api = built->state;
        made->merge(settings_router(app));
        made->merge(actions_router(app));
        made->merge(update_router(updates_start(io, UpdaterConfig{.data_dir = dir.path()}, "stable", "not a url")));
        router = std::move(*made);
        ok = true;
    }

    std::vector<std::string> routes() const {
        std::vector<std::string> out;
        for (const auto& r : router.routes()) {
            out.push_back(std::string(http::method_name(r.method)) + " " + r.pattern.text());
        }
        return out;
    }
};

TEST(ApiDoc, HeadingsAreRoutesEachOnce) {
    const DocRoutes doc = doc_routes(read_doc());
    ASSERT_FALSE(doc.routes.empty()) << "docs/api.md has no route headings";
    EXPECT_TRUE(doc.malformed.empty()) << "headings that are not `### METHOD /path`: "
                                       << ::testing::PrintToString(doc.malformed);
    std::set<std::string> seen;
    for (const auto& r : doc.routes) EXPECT_TRUE(seen.insert(r).second) << r << " is documented twice";
}

TEST(ApiDoc, DocumentsExactlyTheRoutesOfTheProgram) {
    const ProgramRouter program;
    ASSERT_TRUE(program.ok);
    const std::vector<std::string> actual = program.routes();
    const std::vector<std::string> listed = doc_routes(read_doc()).routes;
    const std::set<std::string> held(actual.begin(), actual.end());
    const std::set<std::string> documented(listed.begin(), listed.end());
    for (const auto& r : held) EXPECT_TRUE(documented.contains(r)) << r << " is a route with no entry in docs/api.md";
    for (const auto& r : documented) EXPECT_TRUE(held.contains(r)) << r << " is in docs/api.md but no route has it";
    // The shell's routes are in the list: the program's router, not the API's alone, is compared.
    EXPECT_TRUE(held.contains("PUT /api/settings"));
}

// A coast archive present at start gets a literal route of its own; the doc covers it through the
// pattern of the route that also relays it.
TEST(ApiDoc, RoutesAddedForFilesPresentAtStartFallUnderADocumentedPattern) {
    const ProgramRouter plain;
    const ProgramRouter with_tiles([](const fs::path& data) {
        for (const char* name : {"coast.pmtiles", "coast-gshhg.pmtiles"}) {
            fs::create_directories(data / "map");
            std::ofstream(data / "map" / name, std::ios::binary) << "PMTiles";
        }
    });
    ASSERT_TRUE(plain.ok && with_tiles.ok);
    const std::vector<std::string> base = plain.routes();
    std::vector<const http::Router::Route*> extra;
    for (const auto& r : with_tiles.router.routes()) {
        const std::string key = std::string(http::method_name(r.method)) + " " + r.pattern.text();
        if (std::ranges::find(base, key) == base.end()) extra.push_back(&r);
    }
    ASSERT_EQ(extra.size(), 2u) << "the two coast archives each add a route";

    const std::vector<std::string> listed = doc_routes(read_doc()).routes;
    for (const auto* r : extra) {
        const std::string method(http::method_name(r->method));
        const bool covered = std::ranges::any_of(listed, [&](const std::string& doc) {
            const auto space = doc.find(' ');
            return doc.substr(0, space) == method && http::RoutePattern(doc.substr(space + 1)).match(r->pattern.text());
        });
        EXPECT_TRUE(covered) << method << " " << r->pattern.text() << " falls under no documented route";
    }
}

}  // namespace
}  // namespace mrv::app::test
