/*
 * Runs the race list and the posting of a leg's restricted zones against a served state with its
 * own data folder. A test writes list.json, posts zones over HTTP, then reads /api/races again to
 * see whether the race now takes its zones from the game. Kept zones live both in memory and in
 * zones.json, so a test that starts afresh on the same server has to clear both. The last test
 * calls the rule for accepting a change directly, with chosen times and no server.
 */
#include "api/files/race_routes.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "api/files/zones_post.hpp"
#include "api/game_fixture.hpp"
#include "api/race_fixture.hpp"
#include "base/text_file.hpp"
#include "fixture_races.hpp"

namespace mrv::api::test {
namespace {

// The fixture's two legs as the race list of the served state.
class RacesServed : public GameServed {
public:
    // Written after the server has started, so a test can also look at the state with no list by
    // leaving this call out.
    void write_list() const { write_bytes(root() / "data" / "races" / "list.json", fixture::race_list_text(kNow)); }
    // Reads the list anew through the server at each call, so a test sees the effect of a post
    // made just before.
    Json races() const { return Json::parse(get(port(), "/api/races").body); }
};

std::int64_t start_millis(Instant t) { return millis_of(t); }

// A post of the zones of leg 779_1 as the fixture draws it, with one zone of its vertices.
std::string zones_body(std::uint32_t num, double zone_lon = 1) {
    // The start is cut to the whole hour and lies six hours back, so the leg is already under way
    // at kNow.
    const Instant start = floor<hours>(kNow) - hours{6};
    auto point = [](double lat, double lon) { return Json{{"lat", lat}, {"lon", lon}}; };
    auto checkpoint = [&](int group, Json from, Json to) {
        return Json{{"group", group}, {"start", from}, {"end", to}};
    };
    // The body names its own race through race_id and num. Passing 2 gives leg 779_2, which must
    // be refused when posted to the address of 779_1.
    Json leg{{"_id", {{"race_id", 779}, {"num", num}}},
             {"start", {{"date", start_millis(start)}, {"lat", 45.0}, {"lon", -30.0}}},
             {"checkpoints", Json::array({checkpoint(2, point(46, -20), point(44, -20)),
                                          checkpoint(1, point(46.5, -25), point(45.5, -25)),
                                          checkpoint(1, point(44.5, -25), point(43.5, -25))})},
             {"restrictedZones",
              Json::array({Json{{"vertices", Json::array({point(1, zone_lon), point(2, 1), point(2, 2)})}}})}};
    // zone_lon moves just the first vertex of the triangle, enough to make the zones differ from
    // those kept while the leg stays the same.
    return Json{{"leg", leg}}.dump();
}

// Sends the zones to one race and returns status and parsed body together, so that a step can
// compare both. The content type is a parameter because the endpoint refuses other types.
Json post(std::uint16_t port, std::string id, std::string body, std::string type = "application/json") {
    Call call{.method = "POST",
              .path = "/api/races/" + id + "/zones",
              .headers = {"Content-Type: " + type},
              .body = std::move(body),
              .path_as_is = false};
    const auto answer = fetch(port, call);
    // With exceptions turned off, an answer that is not JSON becomes a discarded value, and the
    // caller's comparison fails instead of the parse throwing.
    Json out = Json::parse(answer.body, nullptr, false);
    return Json{{"status", answer.status}, {"body", out}};
}

TEST(RacesEndpoint, WithoutAList) {
    RacesServed served;
    const Json races = served.races();
    // No list yet is an ordinary state: the answer is an empty array with null details, and no
    // error is reported.
    EXPECT_EQ(races["races"], Json::array());
    EXPECT_EQ(races["list"]["saved"], nullptr);
    EXPECT_EQ(races["list"]["error"], nullptr);
    EXPECT_EQ(races["list"]["fetched"], nullptr);
}

TEST(RacesEndpoint, TheFixturesLegs) {
    RacesServed served;
    served.write_list();
    const Json races = served.races();
    // An assert rather than an expect, since the lookups by index below need both races to be
    // there.
    ASSERT_EQ(races["races"].size(), 2u);
    const Json& one = races["races"][0];
    const Json& two = races["races"][1];
    EXPECT_EQ(one["id"], "779_1");
    EXPECT_EQ(one["name"], "Race \u00b7 Leg 1");
    // Null means that no zones are known for this leg from any source. The second leg brings its
    // zones in the list itself, and a post turns the value into game.
    EXPECT_EQ(one["zonesFrom"], nullptr);
    EXPECT_EQ(one["status"], "running");
    EXPECT_EQ(one["boats"], Json::array({"imoca"}));
    EXPECT_EQ(one["finish"]["radiusNm"], 10.0);
    EXPECT_EQ(two["name"], "Race \u00b7 Leg 2");
    EXPECT_EQ(two["zonesFrom"], "list");
    EXPECT_EQ(two["status"], "upcoming");
    EXPECT_NE(races["list"]["saved"], nullptr);
    std::vector<std::string> keys;
    for (const auto& [key, value] : one.items()) keys.push_back(key);
    // The whole sequence is compared, so a key added, dropped or moved in the answer fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "boats", "missing", "polarId", "start", "finish",
                                              "waypoints", "gates", "zones", "course", "zonesFrom", "zonesUpdated",
                                              "end", "status", "courseNm", "windGrid"}));
}

// The steps share one server and depend on their order. The first four are refused and keep
// nothing, so the fifth is still the day's first change; the sixth repeats it, and the last is
// turned away because a change was already taken.
TEST(ZonesEndpoint, OncePerDayWithItsAnswers) {
    RacesServed served;
    served.write_list();
    const auto p = served.port();
    struct Step {
        const char* name;
        std::string id;
        std::string body;
        std::string type;
        long status;
        Json answer;
    };
    // The fifth step writes its type in mixed case with a charset, and is accepted as
    // application/json all the same. Posting the same zones again is answered with 200 and updated
    // false, not 429, so a repeat does no harm.
    const Step steps[] = {
        {"plain text", "779_1", zones_body(1), "text/plain", 400,
         Json{{"error", "the body is a leg's zones as application/json"}}},
        {"another leg", "779_1", zones_body(2), "application/json", 400,
         Json{{"error", "the leg is 779_2, not 779_1"}}},
        {"no such race", "779_9", zones_body(1), "application/json", 404,
         Json{{"error", "no race \"779_9\" (GET /api/races lists them)"}}},
        {"capitals", "779_1A", zones_body(1), "application/json", 404,
         Json{{"error", "no race \"779_1A\" (GET /api/races lists them)"}}},
        {"first", "779_1", zones_body(1), "Application/JSON; charset=utf-8", 200,
         Json{{"race", "779_1"}, {"zones", 1}, {"updated", true}}},
        {"the same", "779_1", zones_body(1), "application/json", 200,
         Json{{"race", "779_1"}, {"zones", 1}, {"updated", false}, {"why", "the same as those kept"}}},
        {"other zones", "779_1", zones_body(1, 1.5), "application/json", 429,
         Json{{"error", "779_1's zones were changed today already: again from 2026-09-11T00:00Z"}}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const Json got = post(p, s.id, s.body, s.type);
        EXPECT_EQ(got["status"], s.status);
        EXPECT_EQ(got["body"], s.answer);
    }
    EXPECT_TRUE(fs::exists(served.root() / "data" / "races" / "zones.json"));
    const Json races = served.races();
    // The accepted post shows in the list at once: the source was null for this leg before and is
    // game now. The refused change leaves the count at one zone.
    EXPECT_EQ(races["races"][0]["zonesFrom"], "game");
    EXPECT_NE(races["races"][0]["zonesUpdated"], nullptr);
    EXPECT_EQ(races["races"][0]["zones"].size(), 1u);
}

TEST(ZonesEndpoint, BodyOverTheLimit) {
    RacesServed served;
    served.write_list();
    std::string body = zones_body(1);
    // Spaces after the object keep the JSON valid, so the size alone, one byte over the limit of
    // 2097152, is what gets it refused.
    body.resize(kZonesBodyLimit + 1, ' ');
    const http::Response answer =
        served.from_peer("127.0.0.1:5000", http::Method::post, "/api/races/779_1/zones", body);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, R"({"error":"the body is over 2097152 bytes, or did not arrive whole"})");
}

// Two clients post to different races at the same moment. Both sets must survive, which would fail
// if each request wrote back a copy of the kept zones that lacked the other's.
TEST(ZonesEndpoint, TwoRacesPostedTogetherAreBothKept) {
    RacesServed served;
    // Two legs of one race with the same start, gates and no zones of their own.
    auto leg = [](std::string rid) { return list_entry(std::move(rid), simple_leg(kNow)); };
    write_bytes(served.root() / "data" / "races" / "list.json", nlohmann::json::array({leg("5_1"), leg("6_1")}).dump());
    // Start, gate and finish group match simple_leg, so the two bodies differ only in race_id and
    // each fits its own list entry.
    auto body = [](int race) {
        return nlohmann::json{
            {"leg",
             {{"_id", {{"race_id", race}, {"num", 1}}},
              {"start", {{"date", millis_of(kNow)}, {"lat", 45.0}, {"lon", -30.0}}},
              {"checkpoints", nlohmann::json::array({{{"group", 1},
                                                      {"start", {{"lat", 44.0}, {"lon", -25.0}}},
                                                      {"end", {{"lat", 46.0}, {"lon", -25.0}}}}})},
              {"restrictedZones",
               nlohmann::json::array({{{"vertices", nlohmann::json::array({{{"lat", 1}, {"lon", 1}},
                                                                           {{"lat", 2}, {"lon", 1}},
                                                                           {{"lat", 2}, {"lon", 2}}})}}})}}}}
            .dump();
    };
    // A clash between the threads depends on timing, so the exchange is repeated to give it more
    // chances to show.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        fs::remove(served.root() / "data" / "races" / "zones.json");
        {
            // The server's own threads use this state too, so it is cleared under its mutex. Left
            // in place, the zones of the round before would make the new posts count as the same
            // instead of being taken.
            const std::lock_guard held(*served.state()->feed.races.mutex);
            served.state()->feed.races.state.kept.clear();
        }
        Json a;
        Json b;
        // Each thread writes to its own variable, and both are read only after the joins, so the
        // test needs no lock of its own.
        std::thread first([&] { a = post(served.port(), "5_1", body(5)); });
        std::thread second([&] { b = post(served.port(), "6_1", body(6)); });
        first.join();
        second.join();
        EXPECT_EQ(a["status"], 200);
        EXPECT_EQ(b["status"], 200);
        const auto kept =
            feed::read_kept_zones(read_text_file(served.root() / "data" / "races" / "zones.json").value_or(""));
        ASSERT_TRUE(kept);
        // One entry here would mean that the later write had dropped the other race's zones from
        // the file.
        EXPECT_EQ(kept->size(), 2u);
        const Json races = served.races();
        EXPECT_EQ(races["races"][0]["zonesFrom"], "game");
        EXPECT_EQ(races["races"][1]["zonesFrom"], "game");
    }
}

TEST(ZonesChange, TheUtcDayRule) {
    // The two differ in one coordinate of the last vertex, which is enough to count as a change.
    const boat::RaceZone a{.name = std::nullopt, .points = {{1, 1}, {2, 1}, {2, 2}}};
    const boat::RaceZone b{.name = std::nullopt, .points = {{1, 1}, {2, 1}, {2, 3}}};
    const Instant late = kNow + hours{10} + minutes{59};  // 23:59
    const feed::KeptZones kept{.updated = late, .zones = {a}};
    EXPECT_EQ(zones_change_check(nullptr, {a}, kNow), ZonesChange::take);
    // Equal zones are reported as the same even on a new day, when a change would be allowed.
    EXPECT_EQ(zones_change_check(&kept, {a}, late + minutes{1}), ZonesChange::same);
    // 23:59:59 is still the day of the last change, so different zones have to wait.
    EXPECT_EQ(zones_change_check(&kept, {b}, late + seconds{59}), ZonesChange::too_soon);
    // One second later it is 00:00 UTC and the change is taken, though only a minute has passed
    // since the last: the calendar day counts, not 24 hours.
    EXPECT_EQ(zones_change_check(&kept, {b}, late + minutes{1}), ZonesChange::take);
}

}  // namespace
}  // namespace mrv::api::test
