// POST /api/route, GET /api/routing/{name} and its stop, as the page calls them: a state built
// from a fixture data directory (two GFS cycles of uniform west wind at 1°), its router on
// loopback, the API's clock at 2026-09-10 13:00 UTC.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/routes/held_route.hpp"
#include "api/routes/live_routes.hpp"
#include "api/routes/route_queue.hpp"
#include "api/served_router.hpp"
#include "api_times.hpp"
#include "support/http_client.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono;
using Json = nlohmann::ordered_json;
using test_support::Answer;
using test_support::Call;
using test_support::fetch;
using test_support::get;

// A whole header line, since the tests hand their headers over in that form.
const std::string kJsonType = "Content-Type: application/json";

// A short downwind route: a few hours of sailing.
const std::string kShort = R"({"boat":"imoca","from":{"lat":45,"lon":-30},"to":{"lat":45,"lon":-29},"days":3,)"
                           R"("settings":{"maxSectors":360,"refine":0.5})";
// A long upwind route that runs for many seconds unless it is stopped.
std::string long_route(const std::string& live) {
    // Unlike kShort, this body is complete: the live name is its last key and the outer brace is
    // closed.
    return R"({"boat":"imoca","from":{"lat":45,"lon":-30},"to":{"lat":40,"lon":-65},"days":5,)"
           R"("settings":{"refine":8},"live":")" +
           live + R"("})";
}

// A served router with the calls these tests repeat. Requests go over HTTP as a client would send
// them, while live() and held() look into the server's state directly, under its locks, for what
// no answer shows. The waiting methods poll, because a search runs alongside the test and gives it
// no signal.
class RouteServed : public ServedRouter {
public:
    // The three flags choose the fixture: whether wind runs are loaded, whether the game log is
    // kept, and whether the fixture's races are there. By default only the runs are.
    explicit RouteServed(bool runs = true, bool game_watch = false, bool races = false)
        : ServedRouter(kNow, {.runs = runs, .races = races, .game_watch = game_watch}) {}

    Answer post(const std::string& path, const std::string& body, std::string type = kJsonType) const {
        return fetch(port(), Call{.method = "POST", .path = path, .headers = {std::move(type)}, .body = body});
    }
    Answer route(const std::string& body) const { return post("/api/route", body); }

    // Waits until the live route has begun its search; false after 20 s.
    bool wait_searching(const std::string& name) const {
        for (int i = 0; i < 2000; ++i) {
            // Until the route is registered the name answers 404, so the status is checked before
            // the body is parsed. A route that is still waiting for a slot reports search 0; 1 or
            // more means that a search has begun.
            const Answer a = get(port(), "/api/routing/" + name);
            if (a.status == 200 && Json::parse(a.body)["search"].get<int>() >= 1) return true;
            std::this_thread::sleep_for(milliseconds(10));
        }
        return false;
    }
    bool wait_gone(const std::string& name) const {
        // Gives up after about 5 s, 500 tries with 10 ms between them.
        for (int i = 0; i < 500; ++i) {
            if (get(port(), "/api/routing/" + name).status == 404) return true;
            std::this_thread::sleep_for(milliseconds(10));
        }
        return false;
    }
    // Returns a shared owner, so the caller can go on reading the record after the server has
    // dropped the name, or null if no route has it.
    std::shared_ptr<LiveRoute> live(const std::string& name) const {
        // Held until the return, as a request may add or remove entries in the map meanwhile.
        auto lock = state()->routes.routing_lock.lock();
        const auto it = state()->routes.routing.find(name);
        return it == state()->routes.routing.end() ? nullptr : it->second;
    }
    std::size_t held() const {
        auto lock = state()->routes.routes_lock.lock();
        return state()->routes.held.size();
    }
};

TEST(RouteHttp, TheMainPath) {
    RouteServed served;
    // kShort leaves its outer object open, so that a test can append more keys; each user must add
    // the closing brace.
    const Answer a = served.route(kShort + "}");
    ASSERT_EQ(a.status, 200) << a.body;
    const Json body = Json::parse(a.body);
    std::string keys;
    for (const auto& [k, v] : body.items()) keys += (keys.empty() ? "" : ",") + k;
    // The same keys in the same order as the unit test of route_response expects, this time read
    // from the text that came over the wire.
    EXPECT_EQ(keys,
              "id,status,start,end,hours,toGo,from,to,radius,destRadius,race,via,noStamina,substep,destOnLand,"
              "boat,options,gameRules,land,run,summary,points,isochrones,stats");
    EXPECT_TRUE(std::regex_match(body["id"].get<std::string>(), std::regex("^[0-9a-f]{16}$"))) << body["id"];
    EXPECT_EQ(body["status"], "arrived");
    EXPECT_EQ(body["run"]["wind"], "game");
    // Compared to the minute only; the seconds are left free.
    EXPECT_TRUE(body["start"].get<std::string>().starts_with("2026-09-10T13:00:")) << body["start"];
    EXPECT_EQ(body["boat"], "imoca");
    // The request names neither a race nor a radius, so this is the default.
    EXPECT_EQ(body["destRadius"], 0.1);
    EXPECT_GT(body["points"].size(), 1u);
    // One degree of longitude at 45N is about 60 × cos 45° = 42.4 nautical miles. Stopping 0.1
    // short of the destination still leaves more than 40.
    EXPECT_GT(body["summary"]["distance"].get<double>(), 40);
    // A finished route is kept under the id given in its answer, together with its model and the
    // game wind it was sailed in, and nothing is left in the map of routes under way.
    ASSERT_EQ(served.held(), 1u);
    EXPECT_EQ(served.state()->routes.held.front()->id, body["id"]);
    EXPECT_EQ(served.state()->routes.held.front()->model, "gfs");
    EXPECT_TRUE(served.state()->routes.held.front()->game_wind.has_value());
    EXPECT_TRUE(served.state()->routes.routing.empty());
}

TEST(RouteHttp, TheNightRuleAndItsComparison) {
    RouteServed served;
    // This text leaves the night object open as well, so the two requests below can close it
    // directly or first add "compare". The start is fixed at 13:00, so the window opens one hour
    // into the route.
    const std::string night = R"(,"time":"2026-09-10T13:00:00Z",)"
                              R"("night":{"windows":[{"from":"2026-09-10T14:00:00Z","to":"2026-09-10T16:00:00Z"}],)"
                              R"("orders":0)";
    const Answer compared = served.route(kShort + night + "}}");
    ASSERT_EQ(compared.status, 200) << compared.body;
    const Json with = Json::parse(compared.body)["night"];
    EXPECT_EQ(with["windows"].dump(), R"([{"from":"2026-09-10T14:00:00Z","to":"2026-09-10T16:00:00Z"}])");
    EXPECT_EQ(with["orders"], 0);
    EXPECT_EQ(with["without"]["status"], "arrived");
    // Both routes arrive, so the cost takes the form in minutes. Its value depends on the search
    // and is not checked.
    EXPECT_TRUE(with["cost"].contains("minutes")) << with.dump();

    // With the comparison turned off there is no second route, so both the "without" summary and
    // the cost drawn from it must be absent, not null.
    const Answer alone = served.route(kShort + night + R"(,"compare":false}})");
    ASSERT_EQ(alone.status, 200) << alone.body;
    const Json without = Json::parse(alone.body)["night"];
    EXPECT_FALSE(without.contains("without"));
    EXPECT_FALSE(without.contains("cost"));
}

TEST(RouteHttp, Refusals) {
    RouteServed served;
    struct Case {
        std::string name;
        std::string body;
        std::string type;
        long status;
        std::string answer;  // the whole body, or its beginning when it ends with "..."
    };
    // The status tells the kinds of refusal apart: 400 for a request that is malformed in itself,
    // 404 for a well-formed one that names a boat, race or cycle the server doesn't have. The
    // unknown boat's request gives its positions as [lat, lon] pairs and still gets as far as the
    // boat lookup, so that form is accepted beside the object form. The race is unknown here
    // because this server was built without races.
    const std::vector<Case> cases = {
        {"text/plain", kShort + "}", "Content-Type: text/plain", 400,
         R"({"error":"Expected request with `Content-Type: application/json`"})"},
        {"an extra key", kShort + R"(,"speed":1})", kJsonType, 400,
         R"({"error":"Failed to deserialize the JSON body into the target type...)"},
        {"not JSON", "{", kJsonType, 400, R"({"error":"Failed to parse the request body as JSON...)"},
        {"no boat", kShort + R"(,"boat2":1})", kJsonType, 400, R"({"error":"Failed to deserialize...)"},
        {"a boat the rules lack", R"({"boat":"nope","from":[45,-30],"to":[45,-29]})", kJsonType, 404,
         R"j({"error":"no boat nope in the rules (GET /api/boats lists them)"})j"},
        {"a live name with a space", kShort + R"(,"live":"a b"})", kJsonType, 400,
         R"({"error":"live: 1 to 64 letters, digits, - or _"})"},
        {"a race", kShort + R"(,"race":"779_1"})", kJsonType, 404,
         R"j({"error":"no race 779_1 (GET /api/races lists them)"})j"},
        {"a cycle not loaded", kShort + R"(,"cycle":"2026-09-01T00Z"})", kJsonType, 404,
         R"({"error":"cycle 2026-09-01T00Z is not loaded"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = served.post("/api/route", c.body, c.type);
        EXPECT_EQ(a.status, c.status);
        // Cuts off the three dots and compares the beginning only, for messages that go on with
        // the parser's own details.
        if (c.answer.ends_with("...")) {
            EXPECT_TRUE(a.body.starts_with(c.answer.substr(0, c.answer.size() - 3))) << a.body;
        } else {
            EXPECT_EQ(a.body, c.answer);
        }
    }
    // A refused request must leave nothing behind, neither a held route nor a name in the map of
    // routes under way.
    EXPECT_EQ(served.held(), 0u);
    EXPECT_TRUE(served.state()->routes.routing.empty());
}

// Routes through the fixture's race: leg 779_1 sails east from 45N 30W through gate group 1 (two
// lines at 25W with a hole between them on 45N), group 2 (a line at 20W), all crossed eastward, to a finish of radius
// 10 NM at 45N 15W; leg 779_2 has the zone "Zone A" around 42.5N 29W.
TEST(RouteHttp, ThroughARace) {
    RouteServed served(true, false, true);
    // Ends before the race, so that the last case can name a different one with the same start,
    // destination and settings.
    const std::string base = R"({"boat":"imoca","from":{"lat":45,"lon":-30},"to":{"lat":45,"lon":-15},"days":5,)"
                             R"("settings":{"maxSectors":360,"refine":0.5},)";
    const std::string head = base + R"("race":"779_1",)";
    const std::string group_one = R"({"lat":45,"lon":-25,"gate":1})";
    const std::string group_two = R"({"lat":45,"lon":-20,"gate":2})";

    const Answer one = served.route(head + R"("via":[)" + group_one + "]}");
    ASSERT_EQ(one.status, 200) << one.body;
    const Json a = Json::parse(one.body);
    EXPECT_EQ(a["status"], "arrived");
    EXPECT_EQ(a["race"], "779_1");
    // Taken from the race's finish circle, since the request gives no radius; without a race the
    // default is 0.1.
    EXPECT_EQ(a["destRadius"], 10.0);
    ASSERT_EQ(a["via"].size(), 1u);
    EXPECT_EQ(a["via"][0]["gate"], 1);
    EXPECT_TRUE(a["via"][0]["t"].is_string()) << a["via"][0];
    // Through one of the group's lines, not the hole between them: the route's leg into the
    // crossing point meets 25W on a line.
    const std::size_t at = a["via"][0]["point"].get<std::size_t>();
    // The point before the crossing is read next, so index 0 would be as wrong as one past the
    // end.
    ASSERT_TRUE(at > 0 && at < a["points"].size()) << a["via"][0];
    const Json& p0 = a["points"][at - 1];
    const Json& p1 = a["points"][at];
    const double lon0 = p0["lon"].get<double>(), lon1 = p1["lon"].get<double>();
    ASSERT_TRUE(lon0 <= -25 && lon1 >= -25) << p0 << p1;
    // Linear interpolation of the latitude at which the leg meets 25W. A leg from 45.2N 25.1W to
    // 45.6N 24.9W would meet it halfway, at 45.2 + 0.4 × 0.1 / 0.2 = 45.4, which is in the hole,
    // and the test would fail.
    const double gate_lat =
        p0["lat"].get<double>() + (p1["lat"].get<double>() - p0["lat"].get<double>()) * (-25 - lon0) / (lon1 - lon0);
    // The two lines span 45.5 to 46.5 and 43.5 to 44.5, which leaves the hole from 44.5 to 45.5.
    // The tolerance of 1e-3 degrees is wide enough for the rounding of the points in the answer.
    EXPECT_TRUE((gate_lat >= 45.5 - 1e-3 && gate_lat <= 46.5 + 1e-3) ||
                (gate_lat >= 43.5 - 1e-3 && gate_lat <= 44.5 + 1e-3))
        << gate_lat;

    struct Case {
        std::string name;
        std::string body;
        long status;
        std::string answer;
    };
    // A race that isn't listed is a 404, but a known race with an impossible start or an unknown
    // gate is a 400. The gate refusal also lists the gates the race does have.
    const std::vector<Case> cases = {
        {"a start inside a zone",
         R"({"boat":"imoca","from":{"lat":42.5,"lon":-29},"to":{"lat":40,"lon":-40},"race":"779_2"})", 400,
         R"j({"error":"the boat's position 42.5000, -29.0000 is inside one of the race's zones (Zone A)"})j"},
        {"a gate the race lacks", head + R"("via":[{"lat":45,"lon":-25,"gate":9}]})", 400,
         R"j({"error":"the race 779_1 has no gate 9 (its gates: [1, 2])"})j"},
        {"a race the list lacks", base + R"("race":"779_9"})", 404,
         R"j({"error":"no race 779_9 (GET /api/races lists them)"})j"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer refused = served.route(c.body);
        EXPECT_EQ(refused.status, c.status);
        EXPECT_EQ(refused.body, c.answer);
    }
}

// With the race's last gate group as the last mark and the finish as the destination, the route
// ends on that group's line (crossed eastward, its port side) instead of sailing on to the finish
// circle. That crossing is the route's arrival, not a mark crossing: its via entry has no time.
TEST(RouteHttp, ThroughARaceEndsOnItsLastGroup) {
    RouteServed served(true, false, true);
    const std::string head = R"({"boat":"imoca","from":{"lat":45,"lon":-30},"to":{"lat":45,"lon":-15},"days":5,)"
                             R"("settings":{"maxSectors":360,"refine":0.5},"race":"779_1",)";
    const std::string group_one = R"({"lat":45,"lon":-25,"gate":1})";
    const std::string group_two = R"({"lat":45,"lon":-20,"gate":2})";
    const Answer two = served.route(head + R"("via":[)" + group_one + "," + group_two + "]}");
    ASSERT_EQ(two.status, 200) << two.body;
    const Json b = Json::parse(two.body);
    EXPECT_EQ(b["status"], "arrived");
    // The route ends on a line here, not in a circle, so the race's finish radius of 10 doesn't
    // apply.
    EXPECT_EQ(b["destRadius"], 0);
    ASSERT_EQ(b["via"].size(), 2u);
    EXPECT_TRUE(b["via"][0]["t"].is_string()) << b["via"][0];
    EXPECT_EQ(b["via"][1]["gate"], 2);
    // The mark keeps its place and gate in the list, so the entries still match the request one to
    // one; only the time is null.
    EXPECT_TRUE(b["via"][1]["t"].is_null()) << b["via"][1];
    const Json& last = b["points"].back();
    // The arrival is read from the last point instead: its time is the route's end, and its
    // position is on 20W, between 44N and 46N.
    EXPECT_EQ(last["t"], b["end"]);
    EXPECT_NEAR(last["lon"].get<double>(), -20, 1e-3) << last;
    EXPECT_TRUE(last["lat"].get<double>() >= 44 - 1e-3 && last["lat"].get<double>() <= 46 + 1e-3) << last;
}

// The lines of the day's game log, each parsed.
std::vector<Json> log_lines(const fs::path& data) {
    std::vector<Json> out;
    // The file's name has the date of the API's fixed clock, not that of the machine. If the file
    // is missing, the loop below reads nothing and the result is empty.
    std::ifstream in(data / "game-watch" / "api-2026-09-10.jsonl");
    for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
    return out;
}

TEST(RouteHttp, TheGameLogTakesTheRouteWhileTheBoatIsCurrent) {
    // The log is on, but no boat has been posted. Each server in this test is checked against its
    // own data directory, so one can't hide or add another's lines.
    RouteServed quiet(true, true);
    ASSERT_EQ(quiet.route(kShort + "}").status, 200);
    EXPECT_FALSE(fs::exists(quiet.data() / "game-watch"));  // no boat from the game: no line

    RouteServed served(true, true);
    // Calculated at 12:59, one minute before the API's clock, so the boat still counts as current
    // when the route is asked for.
    const Answer boat = served.post("/api/game/boat", R"({"lat":45,"lon":-30,"calcTime":"2026-09-10T12:59:00Z"})");
    ASSERT_EQ(boat.status, 200) << boat.body;
    const Answer a = served.route(kShort + "}");
    ASSERT_EQ(a.status, 200) << a.body;
    const std::vector<Json> lines = log_lines(served.data());
    // The post of the boat and the route together leave two lines, with the route's last.
    ASSERT_EQ(lines.size(), 2u);
    const Json& line = lines[1];
    EXPECT_EQ(line["kind"], "route");
    std::string keys;
    for (const auto& [k, v] : line.items()) keys += k + ",";
    EXPECT_EQ(keys, "kind,at,route,gameBoat,gameBoatAt,");
    // The logged copy of the route leaves out the isochrones that the answer has, but keeps the
    // id, so that a line can be matched to its answer.
    EXPECT_FALSE(line["route"].contains("isochrones"));
    EXPECT_EQ(line["route"]["id"], Json::parse(a.body)["id"]);
    EXPECT_EQ(line["gameBoat"]["lat"], 45);
    EXPECT_TRUE(line["gameBoatAt"].get<std::string>().ends_with("Z"));

    RouteServed off;  // the log is off: nothing is written
    ASSERT_EQ(off.post("/api/game/boat", R"({"lat":45,"lon":-30,"calcTime":"2026-09-10T12:59:00Z"})").status, 200);
    ASSERT_EQ(off.route(kShort + "}").status, 200);
    EXPECT_FALSE(fs::exists(off.data() / "game-watch"));
}

TEST(RouteHttp, NoRunLoaded) {
    // The first flag is off, so there is no wind to sail in. The request itself is valid, and the
    // refusal is therefore a 503 and not a 400.
    RouteServed served(false);
    const Answer a = served.route(kShort + "}");
    EXPECT_EQ(a.status, 503);
    EXPECT_EQ(a.body, R"j({"error":"no run is loaded (mrv-api --fetch, or mrv-fetch latest then POST /api/reload)"})j");
}

TEST(RouteHttp, FollowAndStop) {
    RouteServed served;
    // The POST is answered only when the route ends, so it runs on its own thread while the test
    // follows and stops it. The future is declared after the server and so is destroyed first; its
    // destructor waits for the request, which keeps the captured reference valid even if an
    // assertion leaves the test early.
    auto answer = std::async(std::launch::async, [&] { return served.route(long_route("r1")); });
    ASSERT_TRUE(served.wait_searching("r1"));
    const Json progress = Json::parse(get(served.port(), "/api/routing/r1").body);
    EXPECT_EQ(progress["phase"], "route");
    const std::string search = std::to_string(progress["search"].get<int>());
    // Asking for fronts from beyond the last one is not an error: the list is empty. The returned
    // "from" is at least the number of fronts seen a moment earlier, as the search may have added
    // more.
    const Json tail = Json::parse(get(served.port(), "/api/routing/r1?search=" + search + "&from=99999").body);
    EXPECT_EQ(tail["isochrones"], Json::array());
    EXPECT_GE(tail["from"].get<int>(), progress["isochrones"].size());
    // A negative index fails while the query string is being read. That answer is bare text and
    // not the usual object with an "error" key.
    const Answer bad = get(served.port(), "/api/routing/r1?from=-1");
    EXPECT_EQ(bad.status, 400);
    EXPECT_TRUE(bad.body.starts_with("Failed to deserialize query string")) << bad.body;

    // Stopping is repeatable: while the route is still listed, a second request gets the same
    // empty 204.
    for (int i = 0; i < 2; ++i) {
        const Answer stop = served.post("/api/routing/r1/stop", "");
        EXPECT_EQ(stop.status, 204);
        EXPECT_EQ(stop.body, "");
    }
    // A stopped route is still a successful answer, with status 200 and "stopped" in the body.
    // Once it has been given, the name is free and both following and stopping it answer 404.
    const Answer routed = answer.get();
    ASSERT_EQ(routed.status, 200) << routed.body;
    EXPECT_EQ(Json::parse(routed.body)["status"], "stopped");
    const Answer gone = get(served.port(), "/api/routing/r1");
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.body, R"({"error":"no route under way by this name: it has ended, or not begun yet"})");
    EXPECT_EQ(served.post("/api/routing/r1/stop", "").status, 404);
    EXPECT_EQ(served.held(), 1u);  // a stopped route is held too
}

TEST(RouteHttp, AClientThatGoesAwayStopsItsRoute) {
    RouteServed served;
    const std::string body = long_route("r2");
    // Written by hand because the connection has to be dropped before the answer comes.
    // Content-Length must match the body exactly, so that the server has the whole request and
    // starts the route before the client leaves.
    const std::string raw = "POST /api/route HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(served.port()) +
                            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\n\r\n" + body;
    // Tells the client thread when it may go. It is fulfilled only after the route is searching
    // and its record has been fetched, because the record leaves the map once the client is gone.
    std::promise<void> searching;
    std::thread client(test_support::send_then_close, served.port(), raw, searching.get_future());
    ASSERT_TRUE(served.wait_searching("r2"));
    // This owner keeps the record alive, so its stop flag can be read after the name has
    // disappeared.
    const std::shared_ptr<LiveRoute> live = served.live("r2");
    ASSERT_NE(live, nullptr);
    searching.set_value();
    client.join();
    EXPECT_TRUE(served.wait_gone("r2"));
    EXPECT_TRUE(live->stop.stop_requested());
    // The search ends at its next step and lets its progress record go.
    for (int i = 0; i < 1000 && live->progress.use_count() > 1; ++i) std::this_thread::sleep_for(milliseconds(10));
    // One owner left means that only the record held by this test still has the progress, so the
    // search has let go of it.
    EXPECT_EQ(live->progress.use_count(), 1);
    // Nobody received the answer, so the route isn't held, unlike one that is stopped by request
    // in FollowAndStop.
    EXPECT_EQ(served.held(), 0u);
}

// Every search slot held: routes wait in line, without a thread, and say so in their progress;
// the line holds 16 and the next is refused; a bad request and the other endpoints answer at
// once meanwhile; a route stopped while it waits ends at once; the rest run as the slots free.
TEST(RouteHttp, RoutesWaitInLineForASlot) {
    RouteServed served;
    std::vector<RouteQueue::Slot> slots;
    // Taken from the queue directly, without any route, so that no posted route can start until
    // the test allows it. A slot belongs to its object and is given back when that is destroyed.
    for (std::size_t i = 0; i < kRouteSlots; ++i) slots.push_back(route_queue().try_take());
    // try_take doesn't wait and can come back with an empty slot, which converts to false. One
    // missing slot would let a route run and upset the counts below.
    ASSERT_TRUE(std::ranges::all_of(slots, [](const RouteQueue::Slot& s) { return bool(s); }));

    std::vector<std::future<Answer>> waiting;
    for (std::size_t i = 0; i < kRoutesWaitingMax; ++i) {
        const std::string body = kShort + R"(,"live":"w)" + std::to_string(i) + R"("})";
        // The body is captured by value because it is local to this pass of the loop, while the
        // request on the other thread goes on using it.
        waiting.push_back(std::async(std::launch::async, [&served, body] { return served.route(body); }));
        // One at a time, so that each one's place is its number.
        for (int k = 0; k < 2000 && route_queue().waiting() < i + 1; ++k) std::this_thread::sleep_for(milliseconds(5));
        ASSERT_EQ(route_queue().waiting(), i + 1);
    }
    const Json third = Json::parse(get(served.port(), "/api/routing/w2").body);
    EXPECT_EQ(third["phase"], "waiting");
    // Places count from 1, so w2, behind w0 and w1, is third. Search 0 means that none has begun.
    EXPECT_EQ(third["place"], 3);
    EXPECT_EQ(third["search"], 0);

    // The line is full at this point, so this route is turned away with a 503 instead of waiting.
    const Answer full = served.route(kShort + "}");
    EXPECT_EQ(full.status, 503);
    EXPECT_EQ(full.body, R"({"error":"16 routes are waiting: try again when one ends"})");
    std::string no_days = kShort + "}";
    // The 8 is the length of the text "days":3 with its quotes, so exactly the key and its value
    // are replaced.
    no_days.replace(no_days.find(R"("days":3)"), 8, R"("days":0)");
    // A 400 although the line is full: the request is checked before it asks for a place, so a
    // caller learns of a mistake without waiting.
    const Answer bad = served.route(no_days);
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body, R"({"error":"bad days 0: more than 0, at most 16"})");
    EXPECT_EQ(get(served.port(), "/api/runs").status, 200);

    // Stopped while it waits: answered at once, its search ended before it began.
    EXPECT_EQ(served.post("/api/routing/w0/stop", "").status, 204);
    // No slot has been freed yet, so this answer can't have come from a search that ran. Those
    // behind it move up, and w2 goes from place 3 to 2.
    const Answer stopped = waiting.front().get();
    ASSERT_EQ(stopped.status, 200) << stopped.body;
    EXPECT_EQ(Json::parse(stopped.body)["status"], "stopped");
    EXPECT_EQ(route_queue().waiting(), kRoutesWaitingMax - 1);
    EXPECT_EQ(Json::parse(get(served.port(), "/api/routing/w2").body)["place"], 2);

    // Destroying the slots gives them all back, and the routes still in line can start.
    slots.clear();
    for (std::size_t i = 1; i < waiting.size(); ++i) {
        SCOPED_TRACE(i);
        // Waits for each answer in turn. w0 is skipped, as its future has already been read and
        // can be read only once.
        const Answer a = waiting[i].get();
        ASSERT_EQ(a.status, 200) << a.body;
        EXPECT_EQ(Json::parse(a.body)["status"], "arrived");
    }
    EXPECT_EQ(route_queue().waiting(), 0u);
    EXPECT_TRUE(served.state()->routes.routing.empty());
}

TEST(RouteHttp, TwoRoutesUnderOneName) {
    RouteServed served;
    auto first = std::async(std::launch::async, [&] { return served.route(long_route("r3")); });
    ASSERT_TRUE(served.wait_searching("r3"));
    // Kept for two reasons: comparing it with the current entry shows when the second route has
    // taken the name, and afterwards it is the only way to reach the first route's stop flag.
    const std::shared_ptr<LiveRoute> first_live = served.live("r3");
    auto second = std::async(std::launch::async, [&] { return served.route(long_route("r3")); });
    for (int i = 0; i < 2000 && served.live("r3") == first_live; ++i) std::this_thread::sleep_for(milliseconds(5));
    ASSERT_NE(served.live("r3"), first_live);
    // The first can no longer be stopped by name: stop it by its own flag.
    first_live->stop.request_stop();
    // When the first route ends it must not remove the name, which now belongs to the second. The
    // 200 that follows proves that the entry is still there.
    const Answer a = first.get();
    EXPECT_EQ(a.status, 200);
    const Answer still = get(served.port(), "/api/routing/r3");
    EXPECT_EQ(still.status, 200) << still.body;
    // By name the stop reaches the newer route, which ends as "stopped" and then takes its own
    // entry out of the map.
    EXPECT_EQ(served.post("/api/routing/r3/stop", "").status, 204);
    const Answer b = second.get();
    ASSERT_EQ(b.status, 200);
    EXPECT_EQ(Json::parse(b.body)["status"], "stopped");
    EXPECT_TRUE(served.wait_gone("r3"));
}

}  // namespace
}  // namespace mrv::api::test
