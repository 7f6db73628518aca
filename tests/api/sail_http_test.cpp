// POST /api/sail as the page calls it, on a real server on loopback over the fixture's west
// wind and a small island.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/request_params.hpp"
#include "api/sail_served.hpp"
#include "api/time_text.hpp"

namespace mrv::api::test {
namespace {

using Json = nlohmann::ordered_json;

// A fragment without its outer braces, so that boat_body can add further keys to it.
const std::string kBoatStart = R"("boat":"imoca","from":{"lat":45,"lon":-30})";

// The comma is added only when something follows, as JSON allows none before the closing brace.
std::string boat_body(const std::string& rest) { return "{" + kBoatStart + (rest.empty() ? "" : "," + rest) + "}"; }

// A short downwind route, a few hours long, in open water.
Json post_route(const SailServed& s) {
    // The fixed start at 13:00 is what the tests of held routes rely on: they expect a sail
    // without a time of its own to begin there.
    return s.answer("/api/route", R"({"boat":"imoca","from":{"lat":45,"lon":-30},"to":{"lat":45,"lon":-29.5},)"
                                  R"("time":"2026-09-10T13:00:00Z","days":3,"noLand":true,)"
                                  R"("settings":{"maxSectors":360,"refine":0.5}})");
}

std::vector<std::string> times_of(const Json& answer) {
    std::vector<std::string> out;
    for (const Json& p : answer["points"]) out.push_back(p["time"].get<std::string>());
    return out;
}

// Bodies with several faults show which check comes first. With hours 0 and every 90, and neither
// route nor boat, the answer is about hours; the missing boat is noticed only when those two
// values are in order.
TEST(SailHttp, RefusalsInTheirOrder) {
    const SailServed s;
    struct Case {
        const char* name;
        std::string body;
        std::string message;
        // 400 unless a case says otherwise; only a route that is no longer held answers 404.
        long status = 400;
    };
    // One valid point, so that the cases using it fail for the fault they are named after and not
    // for want of points.
    const std::string point = R"("points":[{"twa":120}])";
    const std::vector<Case> cases = {
        {"empty body", "{}", "a route, or a boat and its position"},
        {"hours beyond a day", R"({"hours":24.5})", "bad hours 24.5: more than 0, at most 24"},
        {"hours 0 before the route", R"({"hours":0,"every":90})", "bad hours 0: more than 0, at most 24"},
        {"every not whole minutes", R"({"every":90})", "bad every 90: a multiple of 60 seconds, 60 to 3600"},
        {"every over an hour", R"({"every":3660})", "bad every 3660: a multiple of 60 seconds, 60 to 3600"},
        {"route not held", R"({"route":"0000000000000000"})",
         "this route is no longer held (mrv-api restarted, or routed many times since): route again", 404},
        {"boat without from", R"({"boat":"imoca","points":[{"twa":120}]})", "from: the boat's position"},
        {"from beyond 85", R"({"boat":"imoca","from":[85.5,0]})", "bad from: latitude within ±85°, finite longitude"},
        {"without points", boat_body(""), "one point at least: the setting at the start"},
        {"point 0 with both", boat_body(R"("points":[{"twa":120,"heading":90}])"),
         "point 0: one of twa (\u2212180 to 180) or heading"},
        {"point 0 with neither", boat_body(R"("points":[{"sail":"Jib"}])"),
         "point 0: one of twa (\u2212180 to 180) or heading"},
        {"point 1 without time", boat_body(R"("points":[{"twa":120},{"twa":100}])"), "point 1: its time"},
        {"point at the end",
         boat_body(R"("time":"2026-09-10T13:00:00Z","hours":1,)"
                   R"("points":[{"twa":120},{"twa":100,"time":"2026-09-10T14:00:00Z"}])"),
         "point 1 at 2026-09-10 14:00:00 UTC: after the one before, before the end"},
        {"sail needing an option", boat_body(R"("points":[{"twa":120,"sail":"Code 0"}])"),
         "point 0: the Code 0 needs the reach option"},
        {"offset fading backwards", boat_body(point + R"(,"offset":{"fadeHours":-1})"),
         "bad offset: finite tws and twd, fadeHours 0 or more"},
        {"start on the island", R"({"boat":"imoca","from":{"lat":45,"lon":-28.25},)" + point + "}",
         "the boat's position 45.0000, -28.2500 is on land (an island east of the start)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.refusal("/api/sail", c.body, c.status), c.message);
    }
    // All 101 points carry the same time, which would also break the rule that each comes after
    // the one before. The answer speaks of the number, so the count is checked first.
    std::string many = R"("points":[)";
    for (int i = 0; i < 101; ++i) many += std::string(i ? "," : "") + R"({"twa":90,"time":"2026-09-10T13:00:00Z"})";
    EXPECT_EQ(s.refusal("/api/sail", boat_body(many + "]")), "101 points: at most 100");
    // Unknown keys are refused while the body is read, which is why the missing route or boat is
    // not mentioned here.
    const std::string unknown = s.refusal("/api/sail", R"({"x":1})");
    EXPECT_TRUE(unknown.starts_with("Failed to deserialize the JSON body into the target type")) << unknown;
    EXPECT_NE(unknown.find("unknown field `x`"), std::string::npos) << unknown;
    // What the reader refuses before any check: each message names the key.
    const std::vector<std::pair<std::string, std::string>> unread = {
        {boat_body(point + R"(,"offset":{"tws":null})"), "tws"},
        {boat_body(R"("points":[{"twa":120,"speed":3}])"), "unknown field `speed`"},
        {boat_body(R"("points":[{"twa":"90"}])"), "twa"},
        {boat_body(R"("points":[{"sail":2}])"), "sail"},
        {boat_body(R"("points":null)"), "points"},
        {boat_body(point + R"(,"windStep":3.0)"), "windStep"},
        {boat_body(point + R"(,"offset":{"drift":1})"), "unknown field `drift`"},
        {boat_body(point + R"(,"hours":"6")"), "hours"},
    };
    // Only the fixed beginning and the key are compared, leaving the rest of the reader's wording
    // open. Types are strict: "90" is not taken for a number, nor 3.0 for a whole windStep.
    for (const auto& [body, names] : unread) {
        SCOPED_TRACE(body);
        const std::string got = s.refusal("/api/sail", body);
        EXPECT_TRUE(got.starts_with("Failed to deserialize the JSON body into the target type")) << got;
        EXPECT_NE(got.find(names), std::string::npos) << got;
    }
}

// Points fall on the clock's multiples of "every", not on multiples counted from the start. From
// 10:17 for 12 hours this gives the start, the full hours 11:00 to 22:00 and the end at 22:17, 14
// points in all.
TEST(SailHttp, PointsOnMultiplesOfEveryFromAnOffHourStart) {
    const SailServed s;
    const Json a = s.answer("/api/sail", boat_body(R"("time":"2026-09-10T10:17:00Z","hours":12,"every":3600,)"
                                                   R"("noLand":true,"points":[{"twa":-140}])"));
    // The answer's keys are joined in the order they come, so an added, missing or moved key
    // changes the text.
    std::string keys;
    for (const auto& [k, v] : a.items()) keys += (keys.empty() ? "" : ",") + k;
    EXPECT_EQ(keys,
              "start,end,hours,distance,points,changes,maneuvers,slowed,lost,closest,stopped,sailed,every,run,"
              "land,offset");
    std::vector<std::string> expected = {"2026-09-10T10:17:00Z"};
    // From 11 on each hour has two digits, so no padding is needed.
    for (int h = 11; h <= 22; ++h) expected.push_back("2026-09-10T" + std::to_string(h) + ":00:00Z");
    expected.push_back("2026-09-10T22:17:00Z");
    EXPECT_EQ(times_of(a), expected);
    EXPECT_EQ(a["end"], "length");
    EXPECT_EQ(a["hours"], 12);
    EXPECT_EQ(a["sailed"], 12);
    EXPECT_EQ(a["every"], 3600);
    // Land, offset and stopped are present as null when they do not apply; the page can count on
    // the keys being there.
    EXPECT_TRUE(a["land"].is_null());
    EXPECT_TRUE(a["offset"].is_null());
    EXPECT_TRUE(a["stopped"].is_null());
    EXPECT_EQ(a["run"]["wind"], "game");
    // Held at twa -140 in a steady wind: port tack, no maneuver, nothing lost.
    EXPECT_EQ(a["points"][0]["twa"], -140);
    EXPECT_EQ(a["maneuvers"].size(), 0u) << a["maneuvers"];
    EXPECT_EQ(a["lost"], 0);
    EXPECT_GT(a["distance"].get<double>(), 100);

    // A start between whole minutes keeps its own instant first, then the clock's multiples.
    const Json odd = s.answer("/api/sail", boat_body(R"("time":"2026-09-10T10:17:30.250Z","hours":1,"every":1800,)"
                                                     R"("noLand":true,"points":[{"twa":-140}])"));
    // The hour is counted from the start's own instant, so the last point keeps the same 30.250
    // seconds.
    EXPECT_EQ(times_of(odd), (std::vector<std::string>{"2026-09-10T10:17:30.250Z", "2026-09-10T10:30:00Z",
                                                       "2026-09-10T11:00:00Z", "2026-09-10T11:17:30.250Z"}));
}

// Heading 90 along 45° north leads straight to the island. With a point each minute the last one
// lies close to the shore: still west of it, but by less than 0.1°.
TEST(SailHttp, IntoTheIslandEndsAtLand) {
    const SailServed s;
    const Json a = s.answer("/api/sail", boat_body(R"("time":"2026-09-10T12:00:00Z","hours":12,"every":60,)"
                                                   R"("points":[{"heading":90}])"));
    EXPECT_EQ(a["end"], "land");
    EXPECT_EQ(a["land"], kIsland);
    const Json& last = a["points"].back();
    EXPECT_LT(last["lon"].get<double>(), kIslandWest);
    EXPECT_GT(last["lon"].get<double>(), kIslandWest - 0.1) << "the track stops only at the shore";
    // "hours" repeats the length asked for, while "sailed" is what was covered before the land.
    EXPECT_LT(a["sailed"].get<double>(), 12);
    EXPECT_EQ(a["hours"], 12);

    // With noLand the same course sails on across it.
    const Json through = s.answer("/api/sail", boat_body(R"("time":"2026-09-10T12:00:00Z","hours":12,"every":60,)"
                                                         R"("noLand":true,"points":[{"heading":90}])"));
    EXPECT_EQ(through["end"], "length");
    EXPECT_GT(through["points"].back()["lon"].get<double>(), -28);
}

TEST(SailHttp, AWindThatEndsMidWay) {
    const SailServed s;
    // The newest fixture cycle (06Z) reaches 120 h: the wind ends at 2026-09-15T06:00Z.
    const Json a = s.answer("/api/sail", boat_body(R"("time":"2026-09-15T00:00:00Z","hours":12,"every":3600,)"
                                                   R"("noLand":true,"points":[{"twa":120}])"));
    // Running out of wind is not a refusal: the track up to there is returned, with the reason in
    // "stopped".
    EXPECT_EQ(a["end"], "wind");
    ASSERT_TRUE(a["stopped"].is_string()) << a["stopped"];
    EXPECT_FALSE(a["stopped"].get<std::string>().empty());
    // The wind read at 06:00 is the last: the minute sailed on it ends the track.
    EXPECT_EQ(a["sailed"], 6.017);
    EXPECT_EQ(a["hours"], 12);
    EXPECT_EQ(a["points"].back()["time"], "2026-09-15T06:01:00Z");
}

// The angle goes up by 15° each hour, from 40° at 12:00 to 40 + 15 × 9 = 175° at 21:00, one hour
// before the end, so the course passes through a wide range of sails.
TEST(SailHttp, MarginsWithin45Degrees) {
    const SailServed s;
    std::string points = R"("points":[{"twa":40})";
    for (int k = 1; k < 10; ++k) {
        points += R"(,{"twa":)" + std::to_string(40 + 15 * k) + R"(,"time":"2026-09-10T)" + std::to_string(12 + k) +
                  R"(:00:00Z"})";
    }
    const Json a = s.answer("/api/sail", boat_body(R"("options":"lhra","time":"2026-09-10T12:00:00Z","hours":10,)"
                                                   R"("every":3600,"noLand":true,)" +
                                                   points + "]"));
    int found = 0;
    for (const Json& p : a["points"]) {
        for (const char* side : {"lower", "higher"}) {
            const Json& m = p["margin"][side];
            // A side without another sail near enough has a null margin, which is allowed.
            if (m.is_null()) continue;
            ++found;
            EXPECT_GT(m["deg"].get<double>(), 0) << p;
            EXPECT_LE(m["deg"].get<double>(), 45) << p;
        }
    }
    // Guards the loop above: if all margins were null, its checks would never have run.
    EXPECT_GT(found, 0) << "a sweep from 40° to 175° meets other sails";
    ASSERT_TRUE(a["closest"].is_object()) << a["closest"];
    EXPECT_LE(a["closest"]["deg"].get<double>(), 45);
    EXPECT_GT(a["changes"].size(), 0u) << "the sweep changes sails";
}

// Sailing a held route's own programme again must land on the route itself, so both differences
// are exactly 0 and not merely small.
TEST(SailHttp, AHeldRouteSailedAgainMatchesItself) {
    const SailServed s;
    const std::string id = post_route(s).value("id", "");
    // value() gives an empty text when the answer has no id, so this stops the test before it asks
    // for a route without a name.
    ASSERT_FALSE(id.empty());
    const Json a = s.answer("/api/sail", R"({"route":")" + id + R"(","hours":2,"every":300})");
    EXPECT_EQ(a["start"], "2026-09-10T13:00:00Z");
    EXPECT_EQ(a["run"]["wind"], "game");
    EXPECT_EQ(a["run"]["model"], "gfs");
    EXPECT_EQ(a["end"], "length");
    // Two hours at 300 seconds give enough points for the comparison to mean something; an empty
    // list would pass the loop below.
    ASSERT_GT(a["points"].size(), 10u);
    for (const Json& p : a["points"]) {
        ASSERT_TRUE(p.contains("versusRoute")) << p;
        EXPECT_EQ(p["versusRoute"]["behind"], 0) << p;
        EXPECT_EQ(p["versusRoute"]["apart"], 0) << p;
    }

    // An offset takes the programme away from the route.
    const Json shifted =
        s.answer("/api/sail", R"({"route":")" + id + R"(","hours":2,"every":300,"offset":{"twd":30,"tws":5}})");
    // The same route under a shifted wind must move away, which shows that the zeros above come
    // from a real comparison.
    EXPECT_GT(shifted["points"].back()["versusRoute"]["apart"].get<double>(), 1) << shifted["points"].back();
    // Without fadeHours the offset is echoed with null there, and whole numbers come back as
    // decimals.
    EXPECT_EQ(shifted["offset"].dump(), R"({"tws":5.0,"twd":30.0,"fadeHours":null})");
}

// Taking up a route part of the way: a time within a second of its start counts as the start, a
// later one begins at the route's position then, and one at the end leaves nothing to sail.
TEST(SailHttp, AHeldRouteTakenUpLater) {
    const SailServed s;
    const Json route = post_route(s);
    const std::string id = route.value("id", "");
    ASSERT_FALSE(id.empty());
    // The route's points call their time "t", while those of a sail call it "time".
    const std::string last = route["points"].back()["t"].get<std::string>();
    // Half a second after the start is the start.
    const Json early = s.answer("/api/sail", R"({"route":")" + id + R"(","time":"2026-09-10T13:00:00.500Z"})");
    EXPECT_EQ(early["start"], "2026-09-10T13:00:00Z");
    // Half an hour in, the sail starts there.
    const Json later = s.answer("/api/sail", R"({"route":")" + id + R"(","time":"2026-09-10T13:30:00Z","hours":1})");
    EXPECT_EQ(later["start"], "2026-09-10T13:30:00Z");
    // Zero at the first point shows that the boat is put where the route has it at 13:30 and not
    // at the route's start.
    EXPECT_EQ(later["points"].front()["versusRoute"]["apart"], 0);
    // At the route's last point, or half a minute before it, nothing is left to sail.
    EXPECT_EQ(s.refusal("/api/sail", R"({"route":")" + id + R"(","time":")" + last + R"("})"),
              "nothing is left of the route to sail from " + last + ": its last point is at " + last);
    // The time is parsed and moved back 30 seconds rather than written out, since the end of the
    // route depends on the computation. The message then shows two different times: the one asked
    // for and the route's last point.
    const auto at = parse_time_param(last, kSailNow);
    ASSERT_TRUE(at.has_value());
    const std::string before = time_text(seconds_of(*at) - 30);
    EXPECT_EQ(s.refusal("/api/sail", R"({"route":")" + id + R"(","time":")" + before + R"("})"),
              "nothing is left of the route to sail from " + before + ": its last point is at " + last);
}

}  // namespace
}  // namespace mrv::api::test
