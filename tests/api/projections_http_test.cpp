// POST /api/projections as the page calls it, on a real server on loopback over the fixture's
// 15 kt west wind and a small island.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/sail_served.hpp"

namespace mrv::api::test {
namespace {

using Json = nlohmann::ordered_json;

// Puts extra fields after a fixed boat, position and time. An empty rest adds no comma, which
// keeps the JSON valid.
std::string body(const std::string& rest) {
    return R"({"boat":"imoca","from":{"lat":45,"lon":-30},"time":"2026-09-10T12:00:00Z")" +
           (rest.empty() ? "" : "," + rest) + "}";
}
// A fragment for body(), not a whole object: a target on the boat's own parallel, ten degrees to
// the east.
const std::string kEast = R"("to":{"lat":45,"lon":-20})";

// Each body is refused with one exact message. Where a body breaks two rules, as the unknown boat
// with 100 hours does, the expected answer shows which check comes first.
TEST(ProjectionsHttp, RefusalsInTheirOrder) {
    const SailServed s;
    struct Case {
        const char* name;
        std::string body;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"target on the boat", body(R"("to":{"lat":45,"lon":-30})"), "the point aimed at is the boat's position"},
        {"target ten metres away", body(R"("to":{"lat":45.00009,"lon":-30})"),
         "the point aimed at is the boat's position"},
        {"hours beyond three days", body(kEast + R"(,"hours":72.5)"), "bad hours 72.5: more than 0, at most 72"},
        {"hours 0", body(kEast + R"(,"hours":0)"), "bad hours 0: more than 0, at most 72"},
        {"hours negative", body(kEast + R"(,"hours":-1)"), "bad hours -1: more than 0, at most 72"},
        {"from beyond 85", R"({"boat":"imoca","from":[85.0001,0],"to":[45,0]})",
         "bad from: latitude within ±85°, finite longitude"},
        {"to beyond 85", R"({"boat":"imoca","from":[45,0],"to":[-86,0]})",
         "bad to: latitude within ±85°, finite longitude"},
        {"unknown boat wins over hours", R"({"boat":"nope","from":[45,0],"to":[45,1],"hours":100})", "404"},
        {"start on the island", R"({"boat":"imoca","from":{"lat":45,"lon":-28.25},)" + kEast + "}",
         "the boat's position 45.0000, -28.2500 is on land (an island east of the start)"},
        {"bad wind step", body(kEast + R"(,"windStep":2)"),
         "bad windStep 2: 3 (the game's steps) or 1 (every step a run has)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = s.refusal("/api/projections", c.body);
        // 404 in the message column is a marker, not the text expected: for that case only the
        // status at the front of the refusal is compared.
        if (c.message == "404") {
            EXPECT_TRUE(got.starts_with("404 ")) << got;
        } else {
            EXPECT_EQ(got, c.message);
        }
    }
    // For a missing or an unknown field only the part naming the field is matched, so the wording
    // around it may change without breaking the test.
    const std::string missing = s.refusal("/api/projections", R"({"boat":"imoca","from":[45,-30]})");
    EXPECT_NE(missing.find("missing field `to`"), std::string::npos) << missing;
    // A field the endpoint does not know is refused rather than ignored, so a misspelt option
    // cannot pass unnoticed.
    const std::string extra = s.refusal("/api/projections", body(kEast + R"(,"speed":3)"));
    EXPECT_NE(extra.find("unknown field `speed`"), std::string::npos) << extra;

    // The island is no obstacle when land is ignored.
    const Json free =
        s.answer("/api/projections", R"({"boat":"imoca","from":{"lat":45,"lon":-28.25},"noLand":true,)" + kEast + "}");
    EXPECT_TRUE(free["land"].is_null());
}

TEST(ProjectionsHttp, ThreeCoursesInAWestWind) {
    const SailServed s;
    // With clip off, the lines run for the full 2.5 hours instead of stopping where they pass
    // nearest to the target.
    const Json a = s.answer("/api/projections", body(kEast + R"(,"hours":2.5,"clip":false)"));
    std::string keys;
    for (const auto& [k, v] : a.items()) keys += (keys.empty() ? "" : ",") + k;
    EXPECT_EQ(keys, "start,from,to,hours,heading,twa,wind,distance,run,land,lines");
    EXPECT_EQ(a["heading"], 90);
    // The wind comes from 270 and the target bears 90, so the boat runs dead downwind at 180.
    EXPECT_EQ(a["twa"], 180);
    EXPECT_EQ(a["wind"]["twd"], 270);
    EXPECT_EQ(a["wind"]["tws"], 15);
    EXPECT_EQ(a["land"], kIsland);
    std::vector<std::string> kinds;
    for (const Json& l : a["lines"]) {
        kinds.push_back(l["kind"].get<std::string>());
        SCOPED_TRACE(kinds.back());
        EXPECT_EQ(l["end"], "length");
        EXPECT_EQ(l["hours"], 2.5);
        std::vector<int> hours;
        for (const Json& m : l["marks"]) hours.push_back(m["hours"].get<int>());
        // Marks fall on whole hours sailed: 2.5 hours gives 1 and 2, and the end of the line adds
        // none of its own.
        EXPECT_EQ(hours, (std::vector<int>{1, 2}));
        // Points are written longitude first, the reverse of the lat and lon order in the request.
        EXPECT_EQ(l["points"].front().dump(), "[-30.0,45.0]");
    }
    // Other tests pick lines by index, 0 for the held heading and 2 for the great circle, so this
    // order matters to them too.
    EXPECT_EQ(kinds, (std::vector<std::string>{"heading", "twa", "greatCircle"}));

    // A day towards the island: the held heading meets its shore.
    const Json day = s.answer("/api/projections", body(kEast));
    EXPECT_EQ(day["lines"][0]["end"], "land");
    // The last point must lie west of the island's shore: the line stops before the land, not on
    // it.
    EXPECT_LT(day["lines"][0]["points"].back()[0].get<double>(), kIslandWest);
}

TEST(ProjectionsHttp, PathBinsCountFromTheStart) {
    const SailServed s;
    // Aimed a little north of east, so that the boat sails a steady broad reach.
    const Json a = s.answer("/api/projections", R"({"boat":"imoca","from":{"lat":45,"lon":-30},"to":[46,-20],)"
                                                R"("time":"2026-09-10T12:03:20Z","hours":1,"clip":false})");
    const Json& points = a["lines"][0]["points"];
    // 12:03:20, then the first step end in each ten minutes from it (12:14, 12:24, ... 12:54),
    // then the end at 13:03:20: seven points; bins on the clock would give eight.
    ASSERT_EQ(points.size(), 7u) << points;
    // Longitude stands in for time here: at a steady speed and heading, the share of the eastward
    // run covered equals the share of the hour sailed.
    const double lon0 = points.front()[0].get<double>();
    const double run = points.back()[0].get<double>() - lon0;
    const double share = (points[1][0].get<double>() - lon0) / run;
    // From 12:03:20 to 12:14:00 is 640 s of 3600, or 0.178. The tolerance of 0.003 is about 11 s,
    // so a step ending a minute earlier or later would fail.
    EXPECT_NEAR(share, 640.0 / 3600.0, 0.003) << "the second point is the step ending at 12:14";
    EXPECT_EQ(a["start"], "2026-09-10T12:03:20Z");
    // The end falls exactly on the first full hour and still gets its mark.
    EXPECT_EQ(a["lines"][0]["marks"].size(), 1u);
}

TEST(ProjectionsHttp, AGreatCircleReachesItsTarget) {
    const SailServed s;
    // Clipping must make no difference to the great circle, which ends at the target in both runs;
    // only the held heading changes its end.
    for (const bool clip : {false, true}) {
        SCOPED_TRACE(clip ? "clipped" : "whole");
        const Json a = s.answer("/api/projections", body(R"("to":{"lat":45.1,"lon":-29.8},"hours":3,"clip":)" +
                                                         std::string(clip ? "true" : "false")));
        const Json& gc = a["lines"][2];
        EXPECT_EQ(gc["kind"], "greatCircle");
        EXPECT_EQ(gc["end"], "arrived");
        EXPECT_EQ(gc["off"], 0);
        // Having arrived, the line is closest to the target at its very end, with nothing left
        // over in off.
        EXPECT_EQ(gc["nearest"], gc["hours"]);
        EXPECT_LT(gc["hours"].get<double>(), 3);
        // The path closes on the target's own coordinates, not on the end of the last step sailed.
        EXPECT_EQ(gc["points"].back().dump(), "[-29.8,45.1]");
        // The held heading passes the target at some distance: clipped, it stops nearest to it.
        EXPECT_EQ(a["lines"][0]["end"], clip ? "nearest" : "length");
    }
}

TEST(ProjectionsHttp, AWindThatEndsMidWay) {
    const SailServed s;
    // The newest fixture cycle reaches 2026-09-15T06:00Z: the minute sailed on its last wind ends each line.
    const Json a = s.answer("/api/projections", R"({"boat":"imoca","from":[45,-30],"to":[46,-40],)"
                                                R"("time":"2026-09-15T00:00:00Z","hours":12,"clip":false})");
    for (const Json& l : a["lines"]) {
        SCOPED_TRACE(l["kind"].get<std::string>());
        EXPECT_EQ(l["end"], "wind");
        // Six hours from 00:00 to the last wind at 06:00, plus one minute, is 6.0167, written to
        // three decimals. The 12 hours asked for are not reached.
        EXPECT_EQ(l["hours"], 6.017);
        // One mark for each of the six full hours; the extra minute adds none.
        EXPECT_EQ(l["marks"].size(), 6u);
    }
}

}  // namespace
}  // namespace mrv::api::test
