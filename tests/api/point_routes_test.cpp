// GET /api/runs, GET /api/wind, POST /api/weather and GET /api/pressure/centres as the program
// serves them: the fixture's GFS cycles 00Z and 06Z (a uniform west wind, 1013.25 hPa or one low
// and one high, clouds at leads 0 and 3, rain, temperature and snow at 0, 3 and 6), a short
// ICON-EU run, a state built at 2026-09-10 13:00 UTC, its router on loopback.
#include <chrono>
#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/served_router.hpp"
#include "api_times.hpp"
#include "support/http_client.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono;
using test_support::Answer;
using test_support::Call;
using PlainJson = nlohmann::json;

// Picks one of three servers: uniform pressure, one low and one high, or a data directory left
// without runs.
enum class Data : std::uint8_t { uniform, lowhigh, empty };

class PointServed : public ServedRouter {
public:
    // The runs are written through a callback handed to the base, because the base is built before
    // the rest of this object exists; for the same reason write_data is static and the data set is
    // captured by value.
    explicit PointServed(Data data)
        : ServedRouter(kNow, {.runs = false}, [data](ApiConfig& config) { write_data(data, config.data_dir); }) {}

private:
    static void write_data(Data data, const fs::path& dir) {
        // Nothing is written, so this server has no run to load: the source of the 503 answers.
        if (data == Data::empty) return;
        if (auto w = fixture::write_runs(dir, kNow, 1, data == Data::lowhigh); !w) ADD_FAILURE() << w.error().chain();
        const std::vector<const fetch::Model*> with{fetch::model_by_id("icon-eu")};
        if (auto w = fixture::write_other_runs(dir, with, kNow); !w) ADD_FAILURE() << w.error().chain();
    }
};

// Each server lives until the process ends (blocking-pool threads may still hold a request).
PointServed& point_served(Data data = Data::uniform) {
    // The first call builds all three servers, whichever one is asked for, and later calls reuse
    // them. Tests therefore share them and must not depend on changing their state.
    static PointServed uniform(Data::uniform);
    static PointServed lowhigh(Data::lowhigh);
    static PointServed empty(Data::empty);
    return data == Data::uniform ? uniform : data == Data::lowhigh ? lowhigh : empty;
}

Answer get(std::string path, Data data = Data::uniform, std::vector<std::string> headers = {}) {
    return test_support::get(point_served(data).port(), std::move(path), std::move(headers));
}

// Goes to the uniform server in each case; the type can be changed to see how a body that is not
// declared as JSON is refused.
Answer post_weather(std::string body, std::string type = "application/json") {
    return test_support::fetch(
        point_served().port(),
        Call{.method = "POST", .path = "/api/weather", .headers = {"Content-Type: " + type}, .body = std::move(body)});
}

// Parsing with exceptions off turns a body that is not JSON into a discarded value, which is no
// object. An answer without a JSON error comes back whole in parentheses, so a leading ( marks
// that case.
std::string point_error_of(const Answer& a) {
    const PlainJson body = PlainJson::parse(a.body, nullptr, false);
    return body.is_object() && body.contains("error") ? body["error"].get<std::string>() : "(" + a.body + ")";
}

// A case's expected error: exact, or its beginning when it ends with "...".
void expect_error(const std::string& error, const std::string& expected) {
    // An expected text of ... alone leaves an empty beginning and accepts whatever the error says.
    // An error shorter than the beginning fails the comparison, as substr() takes just what is
    // there.
    if (expected.ends_with("...")) {
        EXPECT_EQ(error.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3));
    } else {
        EXPECT_EQ(error, expected);
    }
}

// Repeats one point n times; 0 gives an empty list. The text starts with the object's opening
// brace, which lets tests cut it off with substr(1) and put further keys in front.
std::string points_body(std::size_t n, std::string time = "2026-09-10T09:00:00Z") {
    std::string points;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) points += ",";
        points += R"({"time":")" + time + R"(","lat":45,"lon":-30})";
    }
    return R"({"points":[)" + points + "]}";
}

// The raw text of a key's value in a compact JSON object (numbers as written).
std::string raw_value(const std::string& body, const std::string& key) {
    // Reads up to the next comma or closing bracket, so it suits numbers and not strings that hold
    // commas. With several points it finds the first one's value.
    const std::regex pattern("\"" + key + "\":([^,}\\]]*)");
    std::smatch m;
    return std::regex_search(body, m, pattern) ? m[1].str() : "(none)";
}

TEST(WeatherRoute, Refusals) {
    struct Case {
        std::string name;
        std::string body;
        std::string error;
    };
    const std::string one = R"("points":[{"time":"2026-09-10T09:00:00Z","lat":45,"lon":-30}])";
    // 0 and 501 points lie just outside the limits, and Game is refused because the word is
    // matched in exact case. 05:00 is one hour before the 06Z cycle, so no lead covers it. The
    // point at 45 N, 30 W lies west of the European grid.
    const std::vector<Case> cases{
        {"no points", R"({"points":[]})", "give 1 to 500 points, not 0"},
        {"501 points", points_body(501), "give 1 to 500 points, not 501"},
        {"Game", "{" + one + R"(,"wind":"Game"})", "bad wind \"Game\": game or newest"},
        {"game with step 2", "{" + one + R"(,"wind":"game","windStep":2})",
         "bad windStep 2: 3 (the game's steps) or 1 (every step a run has)"},
        {"before the first lead", points_body(1, "2026-09-10T05:00:00Z"),
         "point 0 (2026-09-10T05:00:00Z, 45, -30): ..."},
        {"bad time", points_body(1, "x"), "point 0: bad time \"x\": use RFC 3339 like 2026-09-10T18:30:00Z"},
        {"unknown model", R"({"model":"foo",)" + one + "}",
         "unknown model \"foo\" (gfs, ecmwf-ifs, ecmwf-aifs, aigfs, gdps, icon-eu)"},
        {"outside icon-eu", R"({"model":"icon-eu",)" + one + "}", "point 0 (2026-09-10T09:00:00Z, 45, -30): ..."},
        {"no time", R"({"points":[{"lat":45,"lon":-30}]})", "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = post_weather(c.body);
        EXPECT_EQ(a.status, 400);
        expect_error(point_error_of(a), c.error);
    }
    SCOPED_TRACE("text/plain");
    const Answer plain = post_weather(points_body(1), "text/plain");
    EXPECT_EQ(plain.status, 400);
    // point_error_of() starts with ( when it finds no JSON error, so this asks for a JSON error
    // without fixing its words.
    EXPECT_NE(point_error_of(plain).front(), '(');
}

TEST(WeatherRoute, ValuesAtALeadAndBetweenTwo) {
    const Answer at = post_weather(points_body(1));
    ASSERT_EQ(at.status, 200) << at.body;
    const PlainJson body = PlainJson::parse(at.body);
    EXPECT_EQ(body["model"], "gfs");
    EXPECT_EQ(body["cycle"], "2026-09-10T06:00:00Z");
    EXPECT_TRUE(body["run"].is_null());
    // 09:00 is 3 hours after the 06Z cycle. The numbers are compared as written to show that
    // single precision widened to double is sent unrounded: 300 - 273.15 in float is
    // 26.850006103515625.
    EXPECT_EQ(raw_value(at.body, "leadHours"), "3.0");
    EXPECT_EQ(raw_value(at.body, "tempC"), "26.850006103515625");
    EXPECT_EQ(raw_value(at.body, "rainMmH"), "3.6000001430511475");
    EXPECT_EQ(raw_value(at.body, "mslHpa"), "1013.25");
    EXPECT_EQ(raw_value(at.body, "cloudPct"), "50.0");
    EXPECT_EQ(raw_value(at.body, "snow"), "0.0");
    EXPECT_EQ(raw_value(at.body, "direction"), "270.0");
    EXPECT_NEAR(body["points"][0]["speedKt"].get<double>(), 15.0, 0.01);

    const Answer between = post_weather(points_body(1, "2026-09-10T10:30:00Z"));
    ASSERT_EQ(between.status, 200) << between.body;
    const PlainJson p = PlainJson::parse(between.body)["points"][0];
    // 10:30 lies midway between leads 3 and 6. One of the two has no clouds, so the value is null
    // and not taken from the other lead, while temperature, present at both, is still given.
    EXPECT_EQ(p["leadHours"], 4.5);
    EXPECT_TRUE(p["cloudPct"].is_null()) << "no clouds at lead 6";
    EXPECT_NEAR(p["tempC"].get<double>(), 26.85, 1e-4);

    EXPECT_EQ(post_weather(points_body(500)).status, 200);
    // Unknown keys are ignored, nested ones included, and a windStep of 2 passes here because the
    // game's wind is not asked for.
    const Answer step = post_weather(R"({"windStep":2,"extra":[1,{"x":2}],)" + points_body(1).substr(1));
    EXPECT_EQ(step.status, 200) << step.body;
    const Answer game = post_weather(R"({"wind":"game",)" + points_body(1).substr(1));
    ASSERT_EQ(game.status, 200) << game.body;
    EXPECT_EQ(PlainJson::parse(game.body)["run"]["wind"], "game");
}

TEST(WeatherRoute, PointsKeepTheirOrder) {
    // The times are out of order and one is repeated, giving leads 6, 0 and 6. The answer has to
    // follow the order asked, not the order of time, and equal points must get equal values.
    const Answer a = post_weather(
        R"({"points":[{"time":"2026-09-10T12:00:00Z","lat":45,"lon":-30},{"time":"2026-09-10T06:00:00Z","lat":45,"lon":-30},)"
        R"({"time":"2026-09-10T12:00:00Z","lat":45,"lon":-30}]})");
    ASSERT_EQ(a.status, 200) << a.body;
    const PlainJson points = PlainJson::parse(a.body)["points"];
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0]["leadHours"], 6.0);
    EXPECT_EQ(points[1]["leadHours"], 0.0);
    EXPECT_EQ(points[0], points[2]);
    EXPECT_TRUE(points[0]["cloudPct"].is_null());
    EXPECT_EQ(points[1]["cloudPct"], 50.0);
}

TEST(WindRoute, Answers) {
    const Answer a = get("/api/wind?lat=45&lon=-30&time=2026-09-10T13:00:00Z");
    ASSERT_EQ(a.status, 200) << a.body;
    // An ordered type is needed because nlohmann::json sorts its keys, which would hide the order
    // as sent.
    const nlohmann::ordered_json body = nlohmann::ordered_json::parse(a.body);
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"lat", "lon", "time", "model", "cycle", "leadHours", "u", "v", "speedMs",
                                              "speedKt", "vectorSpeedMs", "direction", "mslHpa", "cloudPct", "rainMmH",
                                              "tempC", "snow", "run", "blend"}));
    // Both keys stay in the answer, with null, when the game's wind is not asked for.
    EXPECT_TRUE(body["run"].is_null());
    EXPECT_TRUE(body["blend"].is_null());
    EXPECT_EQ(body["cycle"], "2026-09-10T06:00:00Z");
    EXPECT_EQ(body["time"], "2026-09-10T13:00:00Z");
    // In a uniform wind the mean of the speeds and the length of the mean vector are the same, so
    // the two figures must agree.
    EXPECT_EQ(body["speedMs"], body["vectorSpeedMs"]);
    EXPECT_EQ(body["mslHpa"], 1013.25);

    const PlainJson game = PlainJson::parse(get("/api/wind?lat=45&lon=-30&wind=game").body);
    EXPECT_EQ(game["run"]["wind"], "game");
}

// The 06Z run comes in force at 12:00 and is blended in until 15:00.
TEST(WindRoute, GameBlendNamesTheRunThatWeighsMost) {
    struct Case {
        std::string time;
        std::string cycle;
        PlainJson share;
    };
    // At 13:29, 89 of 180 minutes have passed: 0.494, so the older run still weighs more and gives
    // the cycle. At 13:30 both weigh the same and the newer run is named. By 16:00 the blend is
    // over and its entry is null.
    const std::vector<Case> cases{
        {"2026-09-10T13:29:00Z", "2026-09-10T00:00:00Z", 0.494},
        {"2026-09-10T13:30:00Z", "2026-09-10T06:00:00Z", 0.5},
        {"2026-09-10T14:00:00Z", "2026-09-10T06:00:00Z", 0.667},
        {"2026-09-10T16:00:00Z", "2026-09-10T06:00:00Z", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const Answer a = get("/api/wind?lat=45&lon=-30&wind=game&time=" + c.time);
        ASSERT_EQ(a.status, 200) << a.body;
        const PlainJson body = PlainJson::parse(a.body);
        EXPECT_EQ(body["cycle"], c.cycle);
        if (c.share.is_null()) {
            EXPECT_TRUE(body["blend"].is_null());
        } else {
            EXPECT_EQ(body["blend"]["share"], c.share);
            EXPECT_EQ(body["blend"]["from"], "2026-09-10T00:00:00Z");
            EXPECT_EQ(body["blend"]["to"], "2026-09-10T06:00:00Z");
        }
    }
}

TEST(WindRoute, Refusals) {
    struct Case {
        std::string query;
        long status;
        std::string error;
        Data data = Data::uniform;
    };
    // A well-formed cycle that is not loaded gives 404, an hour that is no cycle 400, and a server
    // without runs 503. The step is checked only with the game's wind, so newest with step 7 is
    // answered.
    const std::vector<Case> cases{
        {"&cycle=2026091012", 404, "cycle 2026-09-10T12Z is not loaded"},
        {"&cycle=2026091003", 400, "bad cycle 2026091003"},
        {"&wind=foo", 400, "bad wind \"foo\": game or newest"},
        {"&wind=game&step=2", 400, "bad step 2: 3 (the game's steps) or 1 (every step a run has)"},
        {"&wind=newest&step=7", 200, ""},
        {"&model=icon-eu", 400, "outside ICON-EU 0.0625° (Europe): ..."},
        {"&time=x", 400, "bad time \"x\": use RFC 3339 like 2026-09-10T18:30:00Z"},
        {"&time=2026-09-09T00:00:00Z", 400, "..."},
        {"", 503, "no run is loaded", Data::empty},
        {"&wind=game", 503, "no run is loaded (mrv-api --fetch, or mrv-fetch latest then POST /api/reload)",
         Data::empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Answer a = get("/api/wind?lat=45&lon=-30" + c.query, c.data);
        EXPECT_EQ(a.status, c.status) << a.body;
        if (c.status != 200) expect_error(point_error_of(a), c.error);
    }
    const Answer plain = get("/api/wind?lat=abc&lon=-30");
    EXPECT_EQ(plain.status, 400);
    // A number that cannot be read is refused in plain text and not as JSON, so the body itself is
    // compared.
    EXPECT_TRUE(plain.body.starts_with("Failed to deserialize query string: lat: ")) << plain.body;
}

TEST(RunsRoute, Answers) {
    const Answer a = get("/api/runs");
    ASSERT_EQ(a.status, 200) << a.body;
    const PlainJson body = PlainJson::parse(a.body);
    EXPECT_EQ(body["model"], "gfs");
    EXPECT_EQ(body["gameDelayHours"], 6);
    EXPECT_EQ(body["gameBlendHours"], 3);
    // The state's clock stands at 13:00 and the delay is 6 hours, so the 06Z cycle has been due
    // since 12:00.
    EXPECT_EQ(body["gameActiveCycle"], "2026-09-10T06:00:00Z");
    EXPECT_EQ(body["activeLoadedCycle"], "2026-09-10T06:00:00Z");
    // Hourly steps to 120 make 121 leads with lead 0, and three-hourly ones to 384 add 264 / 3 =
    // 88: together 209, in line with the steps checked below.
    EXPECT_EQ(body["expectedLeads"], 209);
    EXPECT_TRUE(body["gameWind"].is_null());
    ASSERT_EQ(body["loaded"].size(), 2u);
    EXPECT_EQ(body["loaded"][1]["fields"], PlainJson::parse(R"({"clouds":2,"rain":3,"temp":3,"snow":3})"));
    EXPECT_FALSE(body["loaded"][1].contains("onDemand"));
    EXPECT_EQ(body["available"].size(), 2u);
    EXPECT_FALSE(body["fetch"]["enabled"].get<bool>());
    std::vector<std::string> ids;
    for (const PlainJson& m : body["models"]) ids.push_back(m["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"gfs", "ecmwf-ifs", "ecmwf-aifs", "aigfs", "gdps", "icon-eu"}));
    EXPECT_EQ(body["models"][0]["runs"][0]["steps"],
              PlainJson::parse(R"([{"to":120,"every":1},{"to":384,"every":3}])"));

    // A blank model counts as none given and falls back to gfs.
    EXPECT_EQ(PlainJson::parse(get("/api/runs?model=%20").body)["model"], "gfs");
    const Answer icon = get("/api/runs?model=icon-eu");
    ASSERT_EQ(icon.status, 200) << icon.body;
    EXPECT_EQ(PlainJson::parse(icon.body)["loaded"].size(), 1u);
    const Answer foo = get("/api/runs?model=foo");
    EXPECT_EQ(foo.status, 400);
    EXPECT_EQ(point_error_of(foo), "unknown model \"foo\" (gfs, ecmwf-ifs, ecmwf-aifs, aigfs, gdps, icon-eu)");

    const PlainJson empty = PlainJson::parse(get("/api/runs", Data::empty).body);
    EXPECT_TRUE(empty["loaded"].empty());
    EXPECT_TRUE(empty["activeLoadedCycle"].is_null());
    // The cycle due for the game follows from the clock and the delay, so it is named even with
    // nothing loaded.
    EXPECT_EQ(empty["gameActiveCycle"], "2026-09-10T06:00:00Z");
}

TEST(CentresRoute, UniformPressureHasNoCentreAndATag) {
    const Answer a = get("/api/pressure/centres?lead=0");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(PlainJson::parse(a.body)["centres"], PlainJson::array());
    const auto tag = a.header("etag");
    ASSERT_TRUE(tag);
    // After a number that the test leaves open, the tag carries model, cycle, lead and kind of
    // answer, so answers that differ in one of these have different tags.
    EXPECT_TRUE(std::regex_match(*tag, std::regex(R"("[0-9]+-gfs-2026091006-0-centres")"))) << *tag;
    // no-cache lets a client keep the answer but makes it ask again before using it; sending the
    // tag back must then give 304 without a body.
    EXPECT_EQ(a.header("cache-control"), "no-cache");
    const Answer again = get("/api/pressure/centres?lead=0", Data::uniform, {"If-None-Match: " + *tag});
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
}

TEST(CentresRoute, OneLowAndOneHigh) {
    const Answer a = get("/api/pressure/centres?lead=0", Data::lowhigh);
    ASSERT_EQ(a.status, 200) << a.body;
    const PlainJson centres = PlainJson::parse(a.body)["centres"];
    ASSERT_EQ(centres.size(), 2u) << a.body;
    EXPECT_EQ(centres[0]["kind"], "L");
    EXPECT_EQ(centres[1]["kind"], "H");
    // Both are measured between the same two extremes, so the persistences are equal.
    EXPECT_EQ(centres[0]["persistence"], centres[1]["persistence"]);
    // The two bells push each other's extremes a little apart.
    EXPECT_EQ(centres[0]["lon"], -30.0);
    EXPECT_EQ(centres[1]["lon"], -30.0);
    EXPECT_GT(centres[0]["lat"].get<double>(), centres[1]["lat"].get<double>());
    // The run's own extremes, read through the grid answer.
    const PlainJson msl =
        PlainJson::parse(get("/api/grid?lead=0&var=msl&format=json", Data::lowhigh).body)["data"]["msl"];
    // The start values lie beyond any pressure in Pa, so the first value read replaces both.
    double low = 1e9, high = -1e9;
    for (const PlainJson& v : msl) {
        low = std::min(low, v.get<double>());
        high = std::max(high, v.get<double>());
    }
    // Turns Pa into hPa with one decimal: 99874 / 10 = 9987.4 is rounded to 9987 and gives 998.7.
    EXPECT_EQ(centres[0]["hpa"], std::round(low / 10) / 10);
    EXPECT_EQ(centres[1]["hpa"], std::round(high / 10) / 10);
}

TEST(CentresRoute, Refusals) {
    const Answer none = get("/api/pressure/centres");
    EXPECT_EQ(none.status, 400);
    // A request without a lead is refused in plain text, whereas a lead the run does not have gets
    // a JSON error and 404.
    EXPECT_NE(none.body.front(), '{');
    const Answer lead7 = get("/api/pressure/centres?lead=7");
    EXPECT_EQ(lead7.status, 404);
    expect_error(point_error_of(lead7), "lead 7 h is not in the run (leads [0, 3, 6, ...");
}

}  // namespace
}  // namespace mrv::api::test
