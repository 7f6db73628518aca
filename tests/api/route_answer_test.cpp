// The route answer built from hand-made search results: time texts, a one-point route, the
// via points and their crossings, which isochrones are drawn, the thinning, and the three forms
// of the night rule's cost.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/routes/route_answer.hpp"
#include "api/time_text.hpp"
#include "api_times.hpp"
#include "boats_fixture.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;
using testing_support::packaged_rules;

using testing_support::kT0;

// Fields not set here keep their defaults, which the tests rely on: twd, for example, is later
// expected as 0.0.
search::RoutePoint point_at(double t, double lat, double lon) {
    search::RoutePoint p;
    p.time = t;
    p.lat = lat;
    p.lon = lon;
    p.sail = 1;
    p.stamina = 100;
    return p;
}

search::PathNode node_at(double lat, double lon, std::uint16_t sector) {
    search::PathNode n;
    n.lat = lat;
    n.lon = lon;
    n.sector = sector;
    return n;
}

// Fronts at kT0 (start), +30 min, +1 h and +2 h, each a short line of three nodes.
search::SearchResult sample_result() {
    search::SearchResult r;
    r.start_time = kT0;
    r.end_time = kT0 + 7200;
    // One degree of longitude east per hour, so the index of a point is also its hour after kT0.
    r.points = {point_at(kT0, 45, -30), point_at(kT0 + 3600, 45, -29), point_at(kT0 + 7200, 45, -28)};
    // The start front has a single node and so can't form a line. No choice of isochrones draws it
    // in the answer.
    r.isochrones.push_back({{node_at(45, -30, 0)}, kT0});
    for (double dt : {1800.0, 3600.0, 7200.0}) {
        const double lon = -30 + dt / 3600;
        // The nodes have neighbouring sectors 0, 1 and 2, and WhichIsochrones expects them joined
        // into one line.
        r.isochrones.push_back({{node_at(44.9, lon, 0), node_at(45, lon, 1), node_at(45.1, lon, 2)}, kT0 + dt});
    }
    // The mark with index 1 is crossed at the time of the second point.
    // ViaPointsTakeTheCrossingsInOrder relies on both halves of this pair.
    r.crossings = {{1, kT0 + 3600}};
    return r;
}

RouteAnswerContext context_of(IsochroneChoice choice) {
    RouteAnswerContext c;
    // The same place as the last point of sample_result.
    c.destination = {45, -28};
    c.id = "0123456789abcdef";
    c.game_rules = "game.json";
    c.isochrones = choice;
    c.boat = boat::boat_by_id(packaged_rules(), "imoca");
    return c;
}

// Whole seconds are written without a fraction and others with three digits. A remainder under
// half a millisecond, such as 0.0004 s, rounds away together with its fraction. NaN and a time far
// out of range give the epoch's text instead of failing.
TEST(TimeText, Forms) {
    EXPECT_EQ(time_text(kT0), "2026-09-10T12:00:00Z");
    EXPECT_EQ(time_text(kT0 + 0.25), "2026-09-10T12:00:00.250Z");
    EXPECT_EQ(time_text(kT0 + 0.0004), "2026-09-10T12:00:00Z");
    EXPECT_EQ(time_text(std::numeric_limits<double>::quiet_NaN()), "1970-01-01T00:00:00Z");
    EXPECT_EQ(time_text(1e300), "1970-01-01T00:00:00Z");
}

// The order can be checked because ordered_json keeps keys as they were inserted. This context has
// no night rule, so "night" is missing from the list.
TEST(RouteAnswer, KeysInOrder) {
    const Json a = route_response(sample_result(), context_of(IsochroneChoice::hourly), nullptr, nullptr);
    std::vector<std::string> keys;
    for (const auto& [k, v] : a.items()) keys.push_back(k);
    const std::vector<std::string> expected = {
        "id",      "status",     "start", "end", "hours",     "toGo",    "from",       "to",
        "radius",  "destRadius", "race",  "via", "noStamina", "substep", "destOnLand", "boat",
        "options", "gameRules",  "land",  "run", "summary",   "points",  "isochrones", "stats"};
    EXPECT_EQ(keys, expected);
    std::vector<std::string> point_keys;
    for (const auto& [k, v] : a["points"][0].items()) point_keys.push_back(k);
    EXPECT_EQ(point_keys,
              (std::vector<std::string>{"t", "lat", "lon", "heading", "twa", "steer", "tack", "sail", "speed", "foils",
                                        "twd", "tws", "maneuvers", "charged", "penalty", "stamina"}));
}

// With one point there is no leg to measure, so distance, orders and hours are zero. Both "from"
// and the point come from the same latitude, but "from" keeps all digits while the point is
// rounded to five decimals: 45.123456789 becomes 45.12346. The lone front has one node, so even
// the choice of all fronts gives an empty array.
TEST(RouteAnswer, OnePointRoute) {
    search::SearchResult r;
    r.start_time = r.end_time = kT0;
    r.points = {point_at(kT0, 45.123456789, -30.5)};
    r.isochrones.push_back({{node_at(45.123456789, -30.5, 0)}, kT0});
    const Json a = route_response(r, context_of(IsochroneChoice::all), nullptr, nullptr);
    EXPECT_EQ(a["summary"]["distance"], 0.0);
    EXPECT_EQ(a["summary"]["orders"], 0);
    EXPECT_EQ(a["points"].size(), 1u);
    EXPECT_EQ(a["from"]["lat"], 45.123456789);
    EXPECT_EQ(a["points"][0]["lat"], 45.12346);
    EXPECT_EQ(a["isochrones"], Json::array());
    EXPECT_EQ(a["hours"], 0.0);
}

// JSON has no NaN or infinity. The checks compare dumped text, which is what a client reads, and
// the untouched twd shows that a plain zero stays 0.0 beside a null.
TEST(RouteAnswer, NotFiniteValuesAreNull) {
    search::SearchResult r = sample_result();
    r.points[1].tws = std::numeric_limits<double>::quiet_NaN();
    r.to_go = std::numeric_limits<double>::infinity();
    const Json a = route_response(r, context_of(IsochroneChoice::none), nullptr, nullptr);
    EXPECT_EQ(a["points"][1]["tws"].dump(), "null");
    EXPECT_EQ(a["points"][1]["twd"].dump(), "0.0");
    EXPECT_EQ(a["toGo"].dump(), "null");
}

TEST(RouteAnswer, WhichIsochrones) {
    struct Case {
        IsochroneChoice choice;
        std::vector<std::string> times;
    };
    // The hourly choice drops the front at 12:30 because it is not a whole hour after the 12:00
    // start, while the choice of all keeps it. The start front is missing from both.
    for (const Case& c : std::vector<Case>{
             {IsochroneChoice::none, {}},
             {IsochroneChoice::hourly, {"2026-09-10T13:00:00Z", "2026-09-10T14:00:00Z"}},
             {IsochroneChoice::all, {"2026-09-10T12:30:00Z", "2026-09-10T13:00:00Z", "2026-09-10T14:00:00Z"}},
         }) {
        SCOPED_TRACE(int(c.choice));
        const Json a = route_response(sample_result(), context_of(c.choice), nullptr, nullptr);
        std::vector<std::string> times;
        for (const Json& iso : a["isochrones"]) times.push_back(iso["t"]);
        EXPECT_EQ(times, c.times);
        if (!a["isochrones"].empty()) {
            EXPECT_EQ(a["isochrones"][0]["lines"].size(), 1u);
        }
    }
}

TEST(RouteAnswer, ViaPointsTakeTheCrossingsInOrder) {
    RouteAnswerContext c = context_of(IsochroneChoice::none);
    // Positions, records and crossings are matched by index. The only crossing in sample_result
    // has index 1, so the first and third marks get null for both "t" and "point".
    c.via_positions = {{44, -29.5}, {45, -29}, {46, -20}};
    // Optional keys are written only when there is something to say: the empty second record adds
    // none, and a false "passed" or "beyond" is left out instead of being written as false.
    c.via_records = {{.gate = 2, .name = "gate 2", .passed = true, .beyond = false},
                     {},
                     {.gate = std::nullopt, .name = std::nullopt, .passed = false, .beyond = true}};
    const Json via = route_response(sample_result(), c, nullptr, nullptr)["via"];
    ASSERT_EQ(via.size(), 3u);
    EXPECT_EQ(via[0].dump(),
              R"({"lat":44.0,"lon":-29.5,"t":null,"point":null,"gate":2,"name":"gate 2","passed":true})");
    EXPECT_EQ(via[1].dump(), R"({"lat":45.0,"lon":-29.0,"t":"2026-09-10T13:00:00Z","point":1})");
    EXPECT_EQ(via[2].dump(), R"({"lat":46.0,"lon":-20.0,"t":null,"point":null,"beyond":true})");
}

TEST(Thinning, Lines) {
    using L = geometry::LonLatLine;
    // Coordinates are rounded to four decimals, one fewer than route points: 1.234567 becomes
    // 1.2346. The longitude comes first in each pair.
    const auto rounded_lines = thin_lines({L{{1.234567, 2.345678}, {1.3, 2.4}}});
    EXPECT_EQ(rounded_lines[0][0].lon, 1.2346);
    EXPECT_EQ(rounded_lines[0][0].lat, 2.3457);
}

// The first reason belongs to the route under the night rule, the second to the comparison. If
// both arrive, the cost is the difference of their end times in minutes; if neither does, the
// difference of the distances left; if just one does, a time or distance would mean nothing, so
// the cost says which of them arrives.
TEST(RouteAnswer, NightCost) {
    struct Case {
        std::string name;
        search::EndReason first, second;
        std::string cost;
    };
    for (const Case& c : std::vector<Case>{
             {"both arrive", search::EndReason::Arrived, search::EndReason::Arrived, R"({"minutes":30.0})"},
             {"neither", search::EndReason::LengthReached, search::EndReason::WindEnded, R"({"toGo":2.5})"},
             {"one", search::EndReason::LengthReached, search::EndReason::Arrived,
              R"({"arrives":false,"arrivesByHand":true})"},
         }) {
        SCOPED_TRACE(c.name);
        search::SearchResult r = sample_result();
        r.reason = c.first;
        r.to_go = 12.5;
        search::SearchResult w = r;
        w.reason = c.second;
        // Ending 1800 s earlier makes the 30.0 minutes of the first case, and the distances left,
        // 12.5 - 10, make the 2.5 of the second.
        w.end_time = r.end_time - 1800;
        w.to_go = 10;
        RouteAnswerContext ctx = context_of(IsochroneChoice::none);
        // 1000 s after 12:00:00 is 12:16:40 and 5000 s is 13:23:20, the window texts expected
        // below. The 3 comes back as "orders".
        ctx.night = search::NightRule{{{kT0 + 1000, kT0 + 5000}}, 3};
        ctx.comparison = w;
        const Json night = route_response(r, ctx, nullptr, nullptr)["night"];
        EXPECT_EQ(night["cost"].dump(), c.cost);
        EXPECT_EQ(night["windows"].dump(), R"([{"from":"2026-09-10T12:16:40Z","to":"2026-09-10T13:23:20Z"}])");
        EXPECT_EQ(night["orders"], 3);
    }
    RouteAnswerContext ctx = context_of(IsochroneChoice::none);
    // Without a comparison there is no "cost" key at all, and a rule with no order limit writes
    // "orders" as null, not 0.
    ctx.night = search::NightRule{{}, std::nullopt};
    const Json night = route_response(sample_result(), ctx, nullptr, nullptr)["night"];
    EXPECT_EQ(night.dump(), R"({"windows":[],"orders":null,"ordersInside":0,"sailChangesInside":0})");
}

}  // namespace
}  // namespace mrv::api
