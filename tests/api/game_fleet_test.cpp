// The fleet and the player's track: their limits and checks, the order of their points, and
// the page's reads, which follow the player's boat.
#include <string>

#include <gtest/gtest.h>

#include "api/game_fleet.hpp"
#include "game_fixture.hpp"

namespace mrv::api::test {
namespace {

std::string boats(std::size_t n) {
    std::string out = R"({"boats":[)";
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ',';
        out += R"({"userId":"u)" + std::to_string(i) + R"(","lat":1,"lon":2,"calcTime":"2026-09-10T18:30:00Z"})";
    }
    return out + "]}";
}

std::string fleet_of(const std::string& boat) { return R"({"boats":[)" + boat + "]}"; }

std::string points(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += std::string(i ? "," : "") + "[" + std::to_string(i) + ",1,2]";
    return out;
}

FleetBoat fleet_boat(std::string id, double lat, double lon) {
    FleetBoat boat;
    boat.user_id = std::move(id);
    boat.lat = lat;
    boat.lon = lon;
    return boat;
}

const std::string kT = R"("calcTime":"2026-09-10T18:30:00Z")";

TEST(GameFleet, PostRefusals) {
    GameServed served;
    const std::string boat = R"({"userId":"u",)";
    run_steps(
        served.port(),
        {
            {"5001 boats", "POST", "/api/game/fleet", boats(5001), 400, R"({"error":"5001 boats: 5000 at most"})"},
            {"5000 boats", "POST", "/api/game/fleet", boats(5000), 200, R"({"boats":5000})"},
            {"lat 90.5", "POST", "/api/game/fleet", fleet_of(boat + R"("lat":90.5,"lon":10,)" + kT + "}"), 400,
             R"({"error":"no boat at latitude 90.5 longitude 10"})"},
            {"lon 361", "POST", "/api/game/fleet", fleet_of(boat + R"("lat":1,"lon":361,)" + kT + "}"), 400,
             R"({"error":"no boat at latitude 1 longitude 361"})"},
            {"an empty userId", "POST", "/api/game/fleet", fleet_of(R"({"userId":"","lat":1,"lon":1,)" + kT + "}"), 400,
             R"({"error":"a boat's id, name or kind that is not the game's"})"},
            {"a userId of 65 bytes", "POST", "/api/game/fleet",
             fleet_of(R"({"userId":")" + std::string(65, 'u') + R"(","lat":1,"lon":1,)" + kT + "}"), 400,
             R"({"error":"a boat's id, name or kind that is not the game's"})"},
            {"a userId of 64 bytes", "POST", "/api/game/fleet",
             fleet_of(R"({"userId":")" + std::string(64, 'u') + R"(","lat":1,"lon":1,)" + kT + "}"), 200,
             R"({"boats":1})"},
            {"a state of 33 bytes", "POST", "/api/game/fleet",
             fleet_of(boat + R"("state":")" + std::string(33, 's') + R"(","lat":1,"lon":1,)" + kT + "}"), 400,
             R"({"error":"a boat's id, name or kind that is not the game's"})"},
            {"a tag of 17 bytes", "POST", "/api/game/fleet",
             fleet_of(boat + R"("lat":1,"lon":1,"track":[{"ts":1,"lat":1,"lon":1,"tag":")" + std::string(17, 't') +
                      R"("}],)" + kT + "}"),
             400, R"({"error":"a tag that is not the game's"})"},
            {"a track point off the map", "POST", "/api/game/fleet",
             fleet_of(boat + R"("lat":1,"lon":1,"track":[[1,91,1]],)" + kT + "}"), 400,
             R"({"error":"a point of u's track that is no place"})"},
            {"a fleet over the body limit", "POST", "/api/game/fleet",
             fleet_of(boat + R"("lat":1,"lon":1,"track":[)" + points(300000) + "]," + kT + "}"), 413,
             "Failed to buffer the request body: length limit exceeded"},
            {"a bare list of boats", "POST", "/api/game/fleet", "[" + boat + R"("lat":1,"lon":1,)" + kT + "}]", 422,
             "Failed to deserialize the JSON body into the target type: ", true},
            {"a race of letters", "POST", "/api/game/track", R"({"race":"a1_1","points":[]})", 400,
             R"({"error":"no race \"a1_1\": the game's race and leg, like 779_1"})"},
            {"50001 points", "POST", "/api/game/track", R"({"race":"779_1","points":[)" + points(50001) + "]}", 400,
             R"({"error":"50001 points: 50000 at most"})"},
            {"a wrong race with 60000 points", "POST", "/api/game/track",
             R"({"race":"779-1","points":[)" + points(60000) + "]}", 400,
             R"({"error":"no race \"779-1\": the game's race and leg, like 779_1"})"},
            {"50000 points and long races", "POST", "/api/game/track",
             R"({"race":"12345678901_0","points":[)" + points(50000) + "]}", 200, R"({"points":50000})"},
            {"a point off the map", "POST", "/api/game/track", R"({"race":"0_0","points":[[1,1,-360.5]]})", 400,
             R"({"error":"a point that is no place"})"},
        });
    for (const char* race : {"779", "779_", "_1", "779_1_2"}) {
        SCOPED_TRACE(race);
        const auto a = fetch(served.port(), {.method = "POST",
                                             .path = "/api/game/track",
                                             .headers = kJson,
                                             .body = std::string(R"({"race":")") + race + R"(","points":[]})"});
        EXPECT_EQ(a.status, 400);
        EXPECT_EQ(a.body,
                  std::string(R"({"error":"no race \")") + race + R"(\": the game's race and leg, like 779_1"})");
    }
}

TEST(GameFleet, PointLimitOfTheFleet) {
    GameFleet fleet;
    for (std::size_t i = 0; i < 100; ++i) {
        FleetBoat boat = fleet_boat("u" + std::to_string(i), 0, 0);
        boat.track = std::vector<TrackPoint>(5000);
        fleet.boats.push_back(std::move(boat));
    }
    GameFleet more = fleet;
    EXPECT_FALSE(check_game_fleet(fleet).has_value());
    more.boats.back().track->emplace_back();
    const auto refused = check_game_fleet(more);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message, "500001 track points: 500000 at most");
}

TEST(GameFleet, LongitudesAndOrder) {
    struct Case {
        double posted;
        double held;
    };
    for (const Case c : {Case{200, -160}, Case{-190, 170}, Case{360, 0}, Case{180, 180}, Case{-180, -180}}) {
        SCOPED_TRACE(c.posted);
        GameFleet fleet{{fleet_boat("u", 1, c.posted)}};
        EXPECT_FALSE(check_game_fleet(fleet).has_value());
        EXPECT_EQ(fleet.boats[0].lon, c.held);
    }
    GameTrack track{.user_id = std::nullopt,
                    .race = "779_1",
                    .points = {{30, 1, 200, std::nullopt}, {10, 1, 1, "a"}, {20, 1, 1, std::nullopt}, {10, 1, 1, "b"}}};
    EXPECT_FALSE(check_game_track(track).has_value());
    EXPECT_EQ(track_json(track).dump(),
              R"({"race":"779_1","points":[{"ts":10,"lat":1.0,"lon":1.0,"tag":"a"},{"ts":10,"lat":1.0,"lon":1.0,)"
              R"("tag":"b"},{"ts":20,"lat":1.0,"lon":1.0},{"ts":30,"lat":1.0,"lon":200.0}]})");
}

TEST(GameFleet, ReadsFollowTheBoat) {
    GameServed served;
    const auto port = served.port();
    const std::string me = R"({"userId":"me","lat":1,"lon":200,)" + kT + "}";
    const std::string other = R"({"userId":"other","lat":1,"lon":2,)" + kT + "}";
    run_steps(
        port,
        {
            {"a fleet before any boat", "POST", "/api/game/fleet", R"({"boats":[]})", 200, R"({"boats":0})"},
            {"no boat held", "GET", "/api/game/fleet", "", 200, R"({"on":false})"},
            {"a boat", "POST", "/api/game/boat", R"({"userId":"me","lat":1,"lon":2,)" + kT + "}", 200,
             R"({"new":true,"calcTime":"2026-09-10T18:30:00Z"})"},
            {"the empty fleet", "GET", "/api/game/fleet", "", 200, R"({"on":true,"boats":[]})"},
            {"no track held", "GET", "/api/game/track", "", 200, R"({"on":false})"},
            {"a fleet holding the player", "POST", "/api/game/fleet", R"({"boats":[)" + me + "," + other + "]}", 200,
             R"({"boats":2})"},
            {"the fleet without the player", "GET", "/api/game/fleet", "", 200,
             R"({"on":true,"boats":[{"userId":"other","lat":1.0,"lon":2.0,"calcTime":"2026-09-10T18:30:00Z"}]})"},
            {"a track", "POST", "/api/game/track",
             R"({"race":"779_1","points":[{"ts":30,"lat":1,"lon":1},{"ts":10,"lat":1,"lon":1,"tag":"a"},)"
             R"({"ts":20,"lat":1,"lon":1},{"ts":10,"lat":1,"lon":1,"tag":"b"}]})",
             200, R"({"points":4})"},
            {"the track in order", "GET", "/api/game/track", "", 200,
             R"({"race":"779_1","points":[{"ts":10,"lat":1.0,"lon":1.0,"tag":"a"},{"ts":10,"lat":1.0,"lon":1.0,)"
             R"("tag":"b"},{"ts":20,"lat":1.0,"lon":1.0},{"ts":30,"lat":1.0,"lon":1.0}],"on":true})"},
            {"another player's track", "POST", "/api/game/track", R"({"userId":"other","race":"779_1","points":[]})",
             200, R"({"points":0})"},
            {"not served", "GET", "/api/game/track", "", 200, R"({"on":false})"},
            {"the same player's track", "POST", "/api/game/track", R"({"userId":"me","race":"779_1","points":[]})", 200,
             R"({"points":0})"},
            {"served", "GET", "/api/game/track", "", 200, R"({"userId":"me","race":"779_1","points":[],"on":true})"},
            {"a refused fleet", "POST", "/api/game/fleet", fleet_of(R"({"userId":"","lat":1,"lon":1,)" + kT + "}"), 400,
             R"({"error":"a boat's id, name or kind that is not the game's"})"},
            {"the fleet kept", "GET", "/api/game/fleet", "", 200,
             R"({"on":true,"boats":[{"userId":"other","lat":1.0,"lon":2.0,"calcTime":"2026-09-10T18:30:00Z"}]})"},
            {"a boat without userId", "POST", "/api/game/boat", R"({"lat":1,"lon":2,)" + kT + "}", 200,
             R"({"new":true,"calcTime":"2026-09-10T18:30:00Z"})"},
            {"every boat listed", "GET", "/api/game/fleet", "", 200,
             R"({"on":true,"boats":[{"userId":"me","lat":1.0,"lon":-160.0,"calcTime":"2026-09-10T18:30:00Z"},)"
             R"({"userId":"other","lat":1.0,"lon":2.0,"calcTime":"2026-09-10T18:30:00Z"}]})"},
            {"the DELETE", "DELETE", "/api/game/boat", "", 204, ""},
            {"a boat again", "POST", "/api/game/boat", R"({"lat":1,"lon":2,)" + kT + "}", 200,
             R"({"new":true,"calcTime":"2026-09-10T18:30:00Z"})"},
            {"no fleet after the DELETE", "GET", "/api/game/fleet", "", 200, R"({"on":false})"},
            {"no track after the DELETE", "GET", "/api/game/track", "", 200, R"({"on":false})"},
        });
    // A boat gone quiet stops both reads; they serve again, unchanged, once it is current.
    auto held = served.state()->game_lock.lock();
    GameState& game = served.state()->game;
    game.fleet = GameFleet{};
    game.track = GameTrack{.user_id = std::nullopt, .race = "1_1", .points = {}};
    const Instant now = game.received_at + seconds(151);
    EXPECT_EQ(game_fleet_answer(game, now).dump(), R"({"on":false})");
    EXPECT_EQ(game_track_answer(game, now).dump(), R"({"on":false})");
    game.received_at = now;
    EXPECT_EQ(game_fleet_answer(game, now).dump(), R"({"on":true,"boats":[]})");
    EXPECT_EQ(game_track_answer(game, now).dump(), R"({"race":"1_1","points":[],"on":true})");
}

}  // namespace
}  // namespace mrv::api::test
