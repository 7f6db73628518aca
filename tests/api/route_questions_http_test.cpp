// GET /api/route/{id}/near and /best and POST /api/route/{id}/program as the page asks them: a
// state built from the fixture's data directory (two GFS cycles of uniform west wind at 1°), its
// router on loopback, the API's clock at 2026-09-10 13:00 UTC.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/routes/held_route.hpp"
#include "api/served_router.hpp"
#include "api/time_text.hpp"
#include "api_times.hpp"
#include "fixture_writer.hpp"
#include "support/http_client.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono;
using Json = nlohmann::ordered_json;
using test_support::Answer;
using test_support::Call;
using test_support::fetch;
using test_support::get;

const std::string kJsonHeader = "Content-Type: application/json";
// Ends without a trailing comma because kShortInCircle puts it last, just before the closing
// brace. kLong leaves it out and so runs on the default settings.
const std::string kSettings = R"("settings":{"maxSectors":360,"refine":0.5})";
// Downwind for a few hours, into a circle wide enough for a replay's minute steps to land in
// whatever the start's second.
const std::string kShortInCircle =
    R"({"boat":"imoca","from":{"lat":45,"lon":-30},"to":{"lat":45,"lon":-29},"radius":1,"days":3,)" + kSettings + "}";
// Downwind for well over a day, with the search's own steps: its fronts fall on every whole hour.
const std::string kLong = R"({"boat":"imoca","from":{"lat":45,"lon":-30},"to":{"lat":45,"lon":-15},"days":3})";

// Each test builds its own instance, so a route held for one test is unknown to the next. Requests
// go through the real port, while held() looks straight into the server's state. That lets a test
// take its expected times and positions from the route itself instead of writing them down.
class QuestionsServed : public ServedRouter {
public:
    QuestionsServed() : ServedRouter(kNow) {}

    Answer post(const std::string& path, const std::string& body) const {
        return fetch(port(), Call{.method = "POST", .path = path, .headers = {kJsonHeader}, .body = body});
    }
    // Routes and gives the route's id; empty after a failure.
    std::string route(const std::string& body) const {
        // An EXPECT and not an ASSERT, since GoogleTest's ASSERT macros return without a value and
        // cannot stand in a function that returns a string. The test therefore runs on after a
        // failed route, and each caller must check that the id is not empty before using it.
        const Answer a = post("/api/route", body);
        EXPECT_EQ(a.status, 200) << a.body;
        return a.status == 200 ? Json::parse(a.body)["id"].get<std::string>() : "";
    }
    // Gives shared ownership, so references into the route's isochrones stay good for as long as
    // the caller keeps the pointer. An unknown id gives nullptr.
    std::shared_ptr<const HeldRoute> held(const std::string& id) const {
        auto found = held_route(state()->routes, id);
        return found ? *found : nullptr;
    }
    Answer program(const std::string& id, const std::string& body) const {
        return post("/api/route/" + id + "/program", body);
    }
};

const std::string kGone =
    R"({"error":"this route is no longer held (mrv-api restarted, or routed many times since): route again"})";

TEST(RouteQuestionsHttp, ARouteNoLongerHeld) {
    QuestionsServed served;
    struct Case {
        const char* name;
        Answer answer;
    };
    // The requests are sent while this list is being built, before the loop checks anything. The
    // near query carries a well-formed time and position, so its 404 can only come from the
    // unknown id.
    const std::vector<Case> cases = {
        {"best", get(served.port(), "/api/route/0000000000000000/best")},
        {"near", get(served.port(), "/api/route/0000000000000000/near?t=2026-09-10T14:00:00Z&lat=45&lon=-30")},
        {"program", served.program("0000000000000000", "{}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.answer.status, 404);
        EXPECT_EQ(c.answer.body, kGone);
    }
}

TEST(RouteQuestionsHttp, NearOnAWholeHourAndASecondLater) {
    QuestionsServed served;
    const std::string id = served.route(kShortInCircle);
    ASSERT_FALSE(id.empty());
    const auto held = served.held(id);
    ASSERT_NE(held, nullptr);
    // Ends on the last isochrone that is not a gate's and has more than two states, as each match
    // replaces the one before. The pointer leads into the vector owned by held, which has to
    // outlive it.
    const HeldIsochrone* hour = nullptr;
    for (const HeldIsochrone& f : held->isochrones) {
        if (!f.gate && f.states.size() > 2) hour = &f;
    }
    ASSERT_NE(hour, nullptr);
    // The middle state, so that it has neighbours on both sides: of 3 states it is index 1, of 10
    // it is index 5.
    const HeldState& aimed = hour->states[hour->states.size() / 2];
    const std::string t = time_text(hour->time);
    // std::to_string writes six decimals, so the position asked for can differ from the state's by
    // up to 0.0000005°. The comparisons below allow 0.00001° for that reason.
    const std::string where = "&lat=" + std::to_string(aimed.lat) + "&lon=" + std::to_string(aimed.lon);

    const Answer a = get(served.port(), "/api/route/" + id + "/near?t=" + t + where);
    ASSERT_EQ(a.status, 200) << a.body;
    const Json near = Json::parse(a.body);
    EXPECT_EQ(near["t"], t);
    // One sail for each leg between two points: a path of 5 points has 4 sails.
    EXPECT_EQ(near["path"].size(), near["sails"].size() + 1);
    // Path points are longitude first, the other way round from the request's lat and lon: the
    // start at 45, -30 comes back as [-30, 45].
    EXPECT_EQ(near["path"][0], Json::array({-30.0, 45.0}));
    EXPECT_NEAR(near["lat"].get<double>(), aimed.lat, 1e-5);
    EXPECT_NEAR(near["lon"].get<double>(), aimed.lon, 1e-5);
    EXPECT_TRUE(near["left"].is_number());  // the destination is a mark
    EXPECT_GT(near["toGo"].get<double>(), 0);

    // The time has to match an isochrone exactly: one second past it answers 404 and is not
    // rounded to the nearest front. The message repeats the time asked for.
    const std::string later = time_text(hour->time + 1);
    const Answer missed = get(served.port(), "/api/route/" + id + "/near?t=" + later + where);
    EXPECT_EQ(missed.status, 404);
    EXPECT_EQ(missed.body, R"({"error":"no isochrone of this route at )" + later + R"("})");

    // The two bad queries fail in different places. A missing lat is refused while the query
    // string is read and answers plain text; a t that is present but no time gets the JSON error
    // object.
    const Answer no_lat = get(served.port(), "/api/route/" + id + "/near?t=" + t + "&lon=1");
    EXPECT_EQ(no_lat.status, 400);
    EXPECT_TRUE(no_lat.body.starts_with("Failed to deserialize query string")) << no_lat.body;
    const Answer bad_t = get(served.port(), "/api/route/" + id + "/near?t=noon" + where);
    EXPECT_EQ(bad_t.status, 400);
    EXPECT_TRUE(bad_t.body.starts_with(R"({"error":)")) << bad_t.body;
}

TEST(RouteQuestionsHttp, BestMarksOfALongAndAShortRoute) {
    QuestionsServed served;
    const std::string long_id = served.route(kLong);
    const std::string short_id = served.route(kShortInCircle);
    ASSERT_FALSE(long_id.empty());
    ASSERT_FALSE(short_id.empty());
    // The four marks expected below reach 24 hours, so a route shorter than that would make them
    // fail for a reason that has nothing to do with /best. This stops the test first.
    ASSERT_GT(served.held(long_id)->route.end_time - served.held(long_id)->route.start_time, 24 * 3600);

    const Answer a = get(served.port(), "/api/route/" + long_id + "/best");
    ASSERT_EQ(a.status, 200) << a.body;
    const Json best = Json::parse(a.body);
    std::vector<double> hours;
    for (const Json& m : best["marks"]) hours.push_back(m["hours"].get<double>());
    // Must stop the test when there are fewer than four, because the next line forms begin() + 4.
    // Only the first four are compared: a longer route may have further marks.
    ASSERT_GE(hours.size(), 4u);
    EXPECT_EQ(std::vector<double>(hours.begin(), hours.begin() + 4), (std::vector<double>{6, 12, 18, 24}));
    const Json& six = best["marks"][0];
    EXPECT_EQ(six["near"]["path"].size(), six["near"]["sails"].size() + 1);
    EXPECT_TRUE(six["route"]["away"].is_number());

    const Answer s = get(served.port(), "/api/route/" + short_id + "/best");
    EXPECT_EQ(s.status, 200);
    // A route too short for a mark is no error: it answers 200 with an empty list.
    EXPECT_EQ(s.body, R"({"marks":[]})");
}

TEST(RouteQuestionsHttp, ProgramRefusals) {
    QuestionsServed served;
    const std::string id = served.route(kShortInCircle);
    ASSERT_FALSE(id.empty());
    // The time of the route's last point goes into both the request and the expected message of
    // the last case. It depends on the search, so it is read from the held route.
    const std::string last = time_text(served.held(id)->route.points.back().time);
    struct Case {
        std::string name;
        std::string body;
        std::string answer;  // the whole body, or its beginning when it ends with "..."
    };
    // The bounds are tried from just outside: 0 and 101 for 1 to 100 points, and 0 and 384.5 for
    // hours, where 384 hours are 16 days. With both values wrong the points are reported. The
    // two-element array is refused because the positional form needs all three places, even when
    // they are null.
    const std::vector<Case> cases = {
        {"points 0", R"({"points":0})", R"({"error":"bad points 0: 1 to 100"})"},
        {"points 101", R"({"points":101})", R"({"error":"bad points 101: 1 to 100"})"},
        {"hours 400", R"({"hours":400})", R"({"error":"bad hours 400: more than 0, at most 384"})"},
        {"hours 0", R"({"hours":0})", R"({"error":"bad hours 0: more than 0, at most 384"})"},
        {"hours -1", R"({"hours":-1})", R"({"error":"bad hours -1: more than 0, at most 384"})"},
        {"hours 0.5 past the bound", R"({"hours":384.5})", R"({"error":"bad hours 384.5: more than 0, at most 384"})"},
        {"points and hours both wrong", R"({"points":0,"hours":0})", R"({"error":"bad points 0: 1 to 100"})"},
        {"an unknown key", R"({"x":1})", R"({"error":"Failed to deserialize the JSON body into the target type...)"},
        {"a key twice", R"({"points":3,"points":3})", R"({"error":"Failed to deserialize the JSON body...)"},
        {"from not a date-time", R"({"from":"2026-09-10 14:00"})", R"({"error":"Failed to deserialize the JSON...)"},
        {"too short an array", "[null,null]", R"({"error":"Failed to deserialize the JSON body...)"},
        {"not JSON", "{", R"({"error":"Failed to parse the request body as JSON...)"},
        {"from at the last point", R"({"from":")" + last + R"("})",
         R"({"error":"nothing is left of the route to sail from )" + last + ": its last point is at " + last + R"("})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = served.program(id, c.body);
        EXPECT_EQ(a.status, 400);
        // The three dots are cut off before comparing, so only the text in front of them must
        // match. Without them the whole body must be equal.
        if (c.answer.ends_with("...")) {
            EXPECT_TRUE(a.body.starts_with(c.answer.substr(0, c.answer.size() - 3))) << a.body;
        } else {
            EXPECT_EQ(a.body, c.answer);
        }
    }
}

TEST(RouteQuestionsHttp, ProgramWithItsDefaultsAndFromLaterOn) {
    QuestionsServed served;
    const std::string id = served.route(kShortInCircle);
    ASSERT_FALSE(id.empty());
    const auto held = served.held(id);
    // An empty object and an array of three nulls must mean the same: every value at its default.
    for (const std::string body : {"{}", "[null,null,null]"}) {
        SCOPED_TRACE(body);
        const Answer a = served.program(id, body);
        ASSERT_EQ(a.status, 200) << a.body;
        const Json p = Json::parse(a.body);
        std::string keys;
        // The JSON type keeps the keys in the order they were sent, so the joined string checks
        // their order as well as their names. Each key adds a comma, hence the one at the end.
        for (const auto& [k, v] : p.items()) keys += k + ",";
        EXPECT_EQ(keys,
                  "points,programmed,budget,hours,tolerance,until,fits,autosail,full,program,hand,behind,apart,"
                  "drift,minutes,");
        EXPECT_EQ(p["budget"], 15);
        EXPECT_EQ(p["hours"], 24.0);
        // Has to come before the next lines: with no points, size() - 1 would wrap round to a huge
        // unsigned number and points[0] would not exist. The first point is where the programme
        // starts and is not counted as programmed, so 4 points mean 3 programmed.
        ASSERT_GE(p["points"].size(), 1u);
        EXPECT_EQ(p["programmed"], p["points"].size() - 1);
        EXPECT_EQ(p["points"][0]["t"], time_text(held->route.start_time));
        EXPECT_EQ(p["autosail"], false);
        EXPECT_TRUE(p["fits"].get<bool>());
        // Uniform wind: the route's own orders and the programme both arrive.
        EXPECT_TRUE(p["full"].contains("arrival")) << p.dump();
        EXPECT_TRUE(p["program"].contains("arrival")) << p.dump();
        EXPECT_TRUE(p["minutes"].is_number()) << p.dump();
    }

    // Half an hour after the start. The programme must then begin at exactly this time instead of
    // the route's start, and give back the budget and hours it was asked for. The budget is a
    // ceiling, so fewer than 2 programmed points are fine.
    const double from = held->route.start_time + 1800;
    const Answer later = served.program(id, R"({"from":")" + time_text(from) + R"(","points":2,"hours":1})");
    ASSERT_EQ(later.status, 200) << later.body;
    const Json p = Json::parse(later.body);
    EXPECT_EQ(p["points"][0]["t"], time_text(from));
    EXPECT_EQ(p["budget"], 2);
    EXPECT_EQ(p["hours"], 1.0);
    EXPECT_LE(p["programmed"].get<int>(), 2);
}

TEST(RouteQuestionsHttp, ProgramAfterTheRouteRunWasDropped) {
    QuestionsServed served;
    const std::string id = served.route(kShortInCircle);
    ASSERT_FALSE(id.empty());
    // The new cycle is only on disk until the reload below takes it in, and it is that reload
    // which makes the server let go of the 00Z run the route was made with. The route itself is
    // still held, so the answer is 409 and not the 404 of an unknown id.
    auto added = fixture::add_gfs_cycle(served.data());
    ASSERT_TRUE(added.has_value()) << added.error().chain();
    const Answer reload = served.post("/api/reload", "");
    ASSERT_EQ(reload.status, 200) << reload.body;
    const Answer a = served.program(id, "{}");
    EXPECT_EQ(a.status, 409);
    EXPECT_EQ(a.body, R"({"error":"the run of 2026-09-10T00Z is no longer held: route again"})");
    // The questions that need no wind still answer.
    EXPECT_EQ(get(served.port(), "/api/route/" + id + "/best").status, 200);
}

}  // namespace
}  // namespace mrv::api::test
