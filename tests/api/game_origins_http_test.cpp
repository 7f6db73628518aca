// The browser extension's routes over a real server, by the caller's site: the game's own site
// and the browser extensions are answered as before, naming their origin; any other site, "null"
// and look-alikes of the game's site get 403 and change nothing that is stored.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/game_fixture.hpp"
#include "base/text_file.hpp"
#include "fixture_races.hpp"

namespace mrv::api::test {
namespace {

constexpr const char* kGameSite = "https://www.virtualregatta.com";
constexpr const char* kFirefox = "moz-extension://0f2c3b9a-1d4e-4f6a-8b7c-9d0e1f2a3b4c";

const std::string kUserBoat = R"({"userId":"u1","lat":10,"lon":20,"calcTime":"2026-09-10T12:59:00Z"})";
const std::string kFleet =
    R"({"boats":[{"userId":"u2","lat":11,"lon":21,"calcTime":"2026-09-10T12:58:00Z","track":[{"ts":1,"lat":1,"lon":1}]}]})";
const std::string kTrack = R"({"userId":"u1","race":"779_1","points":[{"ts":5,"lat":10,"lon":20}]})";

// A post of leg 779_1's zones as the fixture draws the leg, its one zone's first vertex at `lon`.
std::string origin_zones_body(double first_lon) {
    const Instant start = floor<hours>(kNow) - hours{6};
    auto point = [](double lat, double lon) { return Json{{"lat", lat}, {"lon", lon}}; };
    auto checkpoint = [&](int group, Json from, Json to) {
        return Json{{"group", group}, {"start", from}, {"end", to}};
    };
    Json leg{
        {"_id", {{"race_id", 779}, {"num", 1}}},
        {"start", {{"date", floor<milliseconds>(start).time_since_epoch().count()}, {"lat", 45.0}, {"lon", -30.0}}},
        {"checkpoints",
         Json::array({checkpoint(2, point(46, -20), point(44, -20)), checkpoint(1, point(46.5, -25), point(45.5, -25)),
                      checkpoint(1, point(44.5, -25), point(43.5, -25))})},
        {"restrictedZones",
         Json::array({Json{{"vertices", Json::array({point(1, first_lon), point(2, 1), point(2, 2)})}}})}};
    return Json{{"leg", leg}}.dump();
}

struct Route {
    const char* method;
    const char* path;
    std::string body;
};

std::vector<Route> routes() {
    return {
        {"GET", "/api/game/boat", ""},
        {"POST", "/api/game/boat", R"({"userId":"u9","lat":-40,"lon":-60,"calcTime":"2026-09-10T12:59:30Z"})"},
        {"DELETE", "/api/game/boat?why=left", ""},
        {"GET", "/api/game/fleet", ""},
        {"POST", "/api/game/fleet", R"({"boats":[]})"},
        {"GET", "/api/game/track", ""},
        {"POST", "/api/game/track", R"({"race":"779_1","points":[]})"},
        {"POST", "/api/game/wind", R"({"lastWindUpdate":"2026-09-10T12:00:00Z"})"},
        {"POST", "/api/game/extension", R"({"version":"9.9","gameOpen":false,"account":false,"boat":false})"},
        {"POST", "/api/races/779_1/zones", origin_zones_body(1.5)},
    };
}

class OriginsServed : public GameServed {
public:
    OriginsServed() { write_bytes(root() / "data" / "races" / "list.json", fixture::race_list_text(kNow)); }

    test_support::Answer call(const Route& r, const std::string& origin, bool preflight = false) const {
        Call c{.method = preflight ? "OPTIONS" : r.method, .path = r.path, .headers = {}, .body = std::nullopt};
        if (!origin.empty()) c.headers.push_back("Origin: " + origin);
        if (preflight) {
            c.headers.push_back(std::string("Access-Control-Request-Method: ") + r.method);
        } else if (!r.body.empty()) {
            c.headers.push_back("Content-Type: application/json");
            c.body = r.body;
        }
        return fetch(port(), c);
    }

    // Everything the routes store, as the page and the disk show it.
    // (/api/runs for the game's wind times, without its clock)
    std::vector<std::string> stored() const {
        Json runs = Json::parse(get(port(), "/api/runs").body);
        runs.erase("now");
        // The extension's uptime runs on with the clock; what a refused call could change is the rest.
        Json boat = Json::parse(get(port(), "/api/game/boat").body);
        if (boat.contains("extension")) boat["extension"].erase("upSeconds");
        return {boat.dump(),
                get(port(), "/api/game/fleet").body,
                get(port(), "/api/game/track").body,
                runs.dump(),
                read_text_file(root() / "data" / "races" / "zones.json").value_or("none"),
                Json::parse(get(port(), "/api/races").body)["races"][0]["zones"].dump()};
    }
};

TEST(GameOrigins, OtherSitesAreRefusedAndChangeNothing) {
    OriginsServed served;
    // A refused zones post first: it must not count as the day's change.
    EXPECT_EQ(served.call(routes().back(), "https://evil.example").status, 403);
    const std::vector<Route> setup = {
        {"POST", "/api/game/boat", kUserBoat},
        {"POST", "/api/game/fleet", kFleet},
        {"POST", "/api/game/track", kTrack},
        {"POST", "/api/races/779_1/zones", origin_zones_body(1)},
    };
    for (const Route& r : setup) {
        const auto a = served.call(r, kGameSite);
        EXPECT_EQ(a.status, 200) << r.path << " " << a.body;
    }
    EXPECT_NE(served.stored()[4], "none");
    const std::vector<std::string> before = served.stored();

    const std::vector<std::string> sites = {
        "https://evil.example",
        "null",
        "https://www.virtualregatta.com.evil.example",
        "http://www.virtualregatta.com",
        "chrome-extension://nope",
    };
    for (const std::string& site : sites) {
        for (const Route& r : routes()) {
            for (const bool preflight : {false, true}) {
                SCOPED_TRACE(site + " " + r.method + " " + r.path + (preflight ? " (preflight)" : ""));
                const auto a = served.call(r, site, preflight);
                EXPECT_EQ(a.status, 403) << a.body;
                EXPECT_FALSE(a.header("Access-Control-Allow-Origin").has_value());
                EXPECT_TRUE(a.body.starts_with(R"({"error":"refused: )")) << a.body;
            }
        }
    }
    EXPECT_EQ(served.stored(), before);
}

TEST(GameOrigins, TheGameAndTheExtensionsAreAnswered) {
    for (const std::string& site : {std::string(kGameSite), std::string(kFirefox), std::string(kExtensionOrigin)}) {
        SCOPED_TRACE(site);
        OriginsServed served;
        for (const Route& r : routes()) {
            SCOPED_TRACE(std::string(r.method) + " " + r.path);
            const auto pre = served.call(r, site, true);
            EXPECT_EQ(pre.status, 200);
            EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), site);
            const auto a = served.call(r, site);
            EXPECT_LT(a.status, 300) << a.body;
            EXPECT_EQ(a.header("Access-Control-Allow-Origin"), site);
        }
        // The zones were taken, so the post came through whole.
        EXPECT_EQ(Json::parse(get(served.port(), "/api/races").body)["races"][0]["zonesFrom"], "game");
    }
}

// Without an Origin (the page itself, the extension's background in some browsers) the routes
// answer as before, without cross-origin headers.
TEST(GameOrigins, NoOriginIsAnsweredWithoutCrossOriginHeaders) {
    OriginsServed served;
    for (const Route& r : routes()) {
        SCOPED_TRACE(std::string(r.method) + " " + r.path);
        const auto a = served.call(r, "");
        EXPECT_LT(a.status, 300) << a.body;
        EXPECT_FALSE(a.header("Access-Control-Allow-Origin").has_value());
    }
}

}  // namespace
}  // namespace mrv::api::test
