// The game boat and the extension's status through the program's router on loopback: the posts,
// their refusals in order (the body's first, then another computer, then the checks), the
// DELETE and the answers the page reads back.
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game_fixture.hpp"

namespace mrv::api::test {
namespace {

// The values are chosen to come back changed: longitude 190 is 360 more than -170, and 20:30 at
// +02:00 is 18:30 in UTC.
const std::string kBoat = R"({"lat":10,"lon":190,"calcTime":"2026-09-10T20:30:00+02:00"})";

// One server goes through all the steps, and each stage relies on what the one before left:
// refusals that must leave no trace, a first boat, a status, the DELETE, then another boat. Moving
// a stage changes what the later ones should see.
TEST(GameBoatEndpoints, PostsRefusalsAndReads) {
    GameServed served;
    const auto port = served.port();
    // Taken before anything is posted, this is the state of a server that has heard nothing.
    // upSeconds grows with time, so its value is copied from the answer itself, while the rest of
    // the text, the order of the keys included, is compared exactly.
    const Json before = get_json(port, "/api/game/boat");
    EXPECT_EQ(before.dump(),
              R"({"on":false,"why":"none","since":null,"extension":{"seen":false,"heardAt":null,"state":null,)"
              R"("upSeconds":)" +
                  std::to_string(before["extension"]["upSeconds"].get<std::int64_t>()) + "}}");

    // A valid calcTime to close the bodies with, so that the field each case is about is the only
    // thing to refuse.
    const std::string t = R"("calcTime":"2026-09-10T18:30:00Z")";
    // The status tells at which stage a request failed. Text that does not parse as JSON gives
    // 400, JSON that does not fit the type gives 422, another content type 415, and a value turned
    // down by the checks 400 with an error object. So a sail of 300 fails as the body is read and
    // gets 422, while a sail of 0 is read and then refused with 400. DELETE takes closed, left or
    // silent: quiet and none are known words with a refusal of their own, storm is not known at
    // all.
    run_steps(
        port,
        {
            {"a sail of 0", "POST", "/api/game/boat", R"({"lat":10,"lon":10,"sail":0,)" + t + "}", 400,
             R"({"error":"no sail 0: 1 to 7, autosail apart"})"},
            {"a race of three groups", "POST", "/api/game/boat", R"({"lat":10,"lon":10,"race":"779_1_2",)" + t + "}",
             400, R"({"error":"no race \"779_1_2\": the game's race and leg, like 779_1"})"},
            {"a race of one group", "POST", "/api/game/boat", R"({"lat":10,"lon":10,"race":"779",)" + t + "}", 400,
             R"({"error":"no race \"779\": the game's race and leg, like 779_1"})"},
            {"a race of ten digits", "POST", "/api/game/boat", R"({"lat":10,"lon":10,"race":"1234567890_1",)" + t + "}",
             400, R"({"error":"no race \"1234567890_1\": the game's race and leg, like 779_1"})"},
            {"a longitude beyond 360", "POST", "/api/game/boat", R"({"lat":10,"lon":360.0001,)" + t + "}", 400,
             R"({"error":"no boat at latitude 10 longitude 360.0001"})"},
            {"a latitude beyond 90", "POST", "/api/game/boat", R"({"lat":-90.5,"lon":1,)" + t + "}", 400,
             R"({"error":"no boat at latitude -90.5 longitude 1"})"},
            {"33 options", "POST", "/api/game/boat",
             R"({"lat":1,"lon":1,"options":[)" +
                 [] {
                     // Builds "foil" 33 times with a comma before each but the first. The JSON is
                     // well formed and no option is empty, so it is the number of options that is
                     // refused.
                     std::string o;
                     for (int i = 0; i < 33; ++i) o += std::string(i ? "," : "") + "\"foil\"";
                     return o;
                 }() +
                 "]," + t + "}",
             400, R"({"error":"options that are not the game's"})"},
            {"an empty option", "POST", "/api/game/boat", R"({"lat":1,"lon":1,"options":[""],)" + t + "}", 400,
             R"({"error":"options that are not the game's"})"},
            {"65 gate groups", "POST", "/api/game/boat",
             R"({"lat":1,"lon":1,"gateGroupCounters":[)" +
                 [] {
                     // The same way of joining gives 65 ones, a valid array that is refused for
                     // its length.
                     std::string o;
                     for (int i = 0; i < 65; ++i) o += std::string(i ? "," : "") + "1";
                     return o;
                 }() +
                 "]," + t + "}",
             400, R"({"error":"more gate groups than a race has"})"},
            {"no calcTime", "POST", "/api/game/boat", R"({"lat":10,"lon":10})", 422,
             "Failed to deserialize the JSON body into the target type: ", true},
            {"a sail of 300", "POST", "/api/game/boat", R"({"lat":10,"lon":10,"sail":300,)" + t + "}", 422,
             "Failed to deserialize the JSON body into the target type: ", true},
            {"not JSON", "POST", "/api/game/boat", R"({"lat":)", 400,
             "Failed to parse the request body as JSON: ", true},
            {"plain text",
             "POST",
             "/api/game/boat",
             kBoat,
             415,
             "Expected request with `Content-Type: application/json`",
             false,
             {"Content-Type: text/plain"}},
            {"why quiet", "DELETE", "/api/game/boat?why=quiet", "", 400,
             R"x({"error":"why: closed, left or silent (none and quiet are mrv-api's own)"})x"},
            {"why none", "DELETE", "/api/game/boat?why=none", "", 400,
             R"x({"error":"why: closed, left or silent (none and quiet are mrv-api's own)"})x"},
            {"why storm", "DELETE", "/api/game/boat?why=storm", "", 400, "Failed to deserialize query string: ", true},
            {"why twice", "DELETE", "/api/game/boat?why=left&why=left", "", 400,
             "Failed to deserialize query string: duplicate field `why`", true},
            {"a version with letters", "POST", "/api/game/extension",
             R"({"version":"1.3-beta","gameOpen":true,"account":true,"boat":false})", 400,
             R"({"error":"version: digits and dots"})"},
            {"a version of 21 bytes", "POST", "/api/game/extension",
             R"({"version":"1.2.3.4.5.6.7.8.9.10.1","gameOpen":true,"account":true,"boat":false})", 400,
             R"({"error":"version: digits and dots"})"},
            {"a player of 81 characters", "POST", "/api/game/extension",
             R"({"version":"1.3","gameOpen":true,"account":true,"boat":false,"player":")" +
                 [] {
                     // é takes two bytes in UTF-8, so this name is 81 characters in 162 bytes. The
                     // name of 80 such characters, 160 bytes, is accepted further down, which
                     // shows that the limit counts characters and not bytes. When version and
                     // player are both bad, as in the next case, the version is the one reported.
                     std::string p;
                     for (int i = 0; i < 81; ++i) p += "é";
                     return p;
                 }() +
                 "\"}",
             400, R"({"error":"player: 80 characters at most"})"},
            {"a bad version and a bad player", "POST", "/api/game/extension",
             R"({"version":"1,3","gameOpen":true,"account":true,"boat":false,"player":")" + std::string(81, 'a') +
                 "\"}",
             400, R"({"error":"version: digits and dots"})"},
            {"a status without gameOpen", "POST", "/api/game/extension",
             R"({"version":"1","account":true,"boat":false})", 422,
             "Failed to deserialize the JSON body into the target type: ", true},
        });
    // None of the refusals was heard.
    EXPECT_EQ(get_json(port, "/api/game/boat").dump(),
              R"({"on":false,"why":"none","since":null,"extension":{"seen":false,"heardAt":null,"state":null,)"
              R"("upSeconds":)" +
                  std::to_string(get_json(port, "/api/game/boat")["extension"]["upSeconds"].get<std::int64_t>()) +
                  "}}");

    // The same body is sent twice. Both posts are answered with 200, and only "new" tells that the
    // second brought nothing the server did not have. The calcTime in the answer is in UTC,
    // whatever offset was sent.
    run_steps(port, {
                        {"a new boat", "POST", "/api/game/boat", kBoat, 200,
                         R"({"new":true,"calcTime":"2026-09-10T18:30:00Z"})"},
                        {"the same again", "POST", "/api/game/boat", kBoat, 200,
                         R"({"new":false,"calcTime":"2026-09-10T18:30:00Z"})"},
                    });
    Json boat = get_json(port, "/api/game/boat");
    std::vector<std::string> keys;
    for (const auto& [key, value] : boat.items()) keys.push_back(key);
    // Fields that the post left out, such as sail, race and options, do not appear at all, whereas
    // sailCheck is present and null. The order of the keys is checked too.
    EXPECT_EQ(keys, (std::vector<std::string>{"lat", "lon", "calcTime", "on", "receivedAt", "sailCheck", "extension"}));
    EXPECT_EQ(boat["on"], true);
    // Longitudes are brought into the range around 0: 190 - 360 = -170.
    EXPECT_EQ(boat["lon"], -170.0);
    EXPECT_TRUE(boat["sailCheck"].is_null());
    EXPECT_TRUE(boat["receivedAt"].get<std::string>().ends_with("Z"));
    // A boat alone counts as hearing from the extension, so seen is true, but state stays null
    // until a status is posted.
    EXPECT_EQ(boat["extension"]["seen"], true);
    EXPECT_TRUE(boat["extension"]["state"].is_null());

    // The longest player's name that is accepted: 80 characters, in 160 bytes.
    const std::string player = [] {
        std::string p;
        for (int i = 0; i < 80; ++i) p += "é";
        return p;
    }();
    // A status has looser rules than one might expect from the refusals above: an empty version
    // passes, and why may be "quiet", which the DELETE does not take.
    run_steps(port, {
                        {"a status", "POST", "/api/game/extension",
                         R"({"version":"","gameOpen":true,"why":"quiet","account":true,"boat":false,"player":")" +
                             player + "\"}",
                         204, ""},
                    });
    boat = get_json(port, "/api/game/boat");
    // The status comes back in the server's own order of keys: player stands before boat, although
    // it was sent after it.
    EXPECT_EQ(
        boat["extension"]["state"].dump(),
        R"({"version":"","gameOpen":true,"why":"quiet","account":true,"player":")" + player + R"(","boat":false})");

    run_steps(port, {
                        {"the DELETE", "DELETE", "/api/game/boat", "", 204, ""},
                    });
    // The DELETE gave no why, and that counts as "closed". The answer now carries the time since
    // when the boat is off.
    boat = get_json(port, "/api/game/boat");
    EXPECT_EQ(boat["on"], false);
    EXPECT_EQ(boat["why"], "closed");
    EXPECT_TRUE(boat["since"].get<std::string>().ends_with("Z"));
    EXPECT_EQ(boat["extension"]["state"]["player"], player);  // the DELETE leaves the status

    // The calcTime of 01:00 is earlier than the 18:30 of the boat before. After the DELETE that
    // boat no longer counts, so the older one is taken as new.
    run_steps(port, {
                        {"an older boat after the DELETE is new", "POST", "/api/game/boat",
                         R"({"lat":10,"lon":-360,"calcTime":"2026-09-10T01:00:00Z"})", 200,
                         R"({"new":true,"calcTime":"2026-09-10T01:00:00Z"})"},
                    });
    // -360 is still within the accepted longitudes and comes back as 0, the same meridian.
    EXPECT_EQ(get_json(port, "/api/game/boat")["lon"], 0.0);
}

// Shows the order of the refusals for a caller that is not this computer. A body that does not fit
// ({"lat":1}) gets 422 and an unreadable query (why=storm) gets 400, both before the address
// counts. A body that reads well but has a sail of 0 gets 403, since the address is looked at
// before the values are checked.
TEST(GameBoatEndpoints, OtherComputersAreRefusedAfterTheirBody) {
    GameServed served;
    struct Case {
        const char* name;
        const char* peer;
        http::Method method;
        std::string path;
        std::string body;
        std::uint16_t status;
        std::string answer;
    };
    const std::string body_403 = R"({"error":"the boat from the game comes from this computer's browser only"})";
    // An IPv4 address written in its IPv6-mapped form is judged by the IPv4 address inside it, so
    // the mapped LAN address is refused like the plain one. ::2 is next to the IPv6 loopback
    // address ::1 but is not loopback.
    const Case cases[] = {
        {"a boat from the LAN", "192.168.1.5:40000", http::Method::post, "/api/game/boat", kBoat, 403, body_403},
        {"a boat from a mapped LAN address", "[::ffff:192.168.1.5]:40000", http::Method::post, "/api/game/boat", kBoat,
         403, body_403},
        {"a boat from ::2", "[::2]:40000", http::Method::post, "/api/game/boat", kBoat, 403, body_403},
        {"a DELETE from the LAN", "192.168.1.5:40000", http::Method::del, "/api/game/boat", "", 403, body_403},
        {"a status from the LAN", "192.168.1.5:40000", http::Method::post, "/api/game/extension",
         R"({"version":"1","gameOpen":true,"account":true,"boat":false})", 403, body_403},
        {"a bad body from the LAN", "192.168.1.5:40000", http::Method::post, "/api/game/boat", R"({"lat":1})", 422, ""},
        {"a bad check from the LAN", "192.168.1.5:40000", http::Method::post, "/api/game/boat",
         R"({"lat":1,"lon":1,"sail":0,"calcTime":"2026-09-10T18:30:00Z"})", 403, body_403},
        {"a bad query from the LAN", "192.168.1.5:40000", http::Method::del, "/api/game/boat?why=storm", "", 400, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer's address is passed in as text, so that requests from a LAN can be tried
        // without a second computer.
        const http::Response r = served.from_peer(c.peer, c.method, c.path, c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        // An empty answer in a case leaves the text unchecked; the refusals of the body and of the
        // query are compared by status only.
        if (!c.answer.empty()) {
            EXPECT_EQ(r.body, c.answer);
        }
    }
    // Nothing changed, nothing was heard.
    const Json after = Json::parse(served.from_peer("127.0.0.1:1", http::Method::get, "/api/game/boat", "").body);
    // A refused DELETE must not switch the boat off: why would then read "closed" instead of
    // "none".
    EXPECT_EQ(after["why"], "none");
    EXPECT_EQ(after["extension"]["seen"], false);
    // The state is read directly here, so its lock is taken first. It is held until the test ends,
    // and so it comes after the last request, which may need the same lock.
    auto held = served.state()->game.game_lock.lock();
    EXPECT_FALSE(served.state()->game.state.off.has_value());
    EXPECT_FALSE(served.state()->game.state.heard_at.has_value());
}

TEST(GameBoatEndpoints, LoopbackPeersPost) {
    GameServed served;
    for (const char* peer : {"127.0.0.2:40000", "[::ffff:127.0.0.1]:40000", "[::1]:40000"}) {
        SCOPED_TRACE(peer);
        const http::Response r = served.from_peer(peer, http::Method::post, "/api/game/boat", kBoat);
        EXPECT_EQ(r.status, 200) << r.body;
    }
}

}  // namespace
}  // namespace mrv::api::test
