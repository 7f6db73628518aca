// The fleet and the player's track: their limits and checks, the order of their points, and
// the page's reads, which follow the player's boat.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <string>

#include <gtest/gtest.h>

#include "api/game/game_fleet.hpp"
#include "game_fixture.hpp"

namespace mrv::api::test {
namespace {

// A fleet body of `n` boats, u0, u1 and so on, with the fewest fields these tests post. The comma
// goes before each boat but the first, so 0 gives an empty list and not broken JSON.
std::string boats(std::size_t n) {
    std::string out = R"({"boats":[)";
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ',';
        out += R"({"userId":"u)" + std::to_string(i) + R"(","lat":1,"lon":2,"calcTime":"2026-09-10T18:30:00Z"})";
    }
    return out + "]}";
}

std::string fleet_of(const std::string& boat) { return R"({"boats":[)" + boat + "]}"; }

// Points in the array form, time then latitude then longitude, without the enclosing brackets,
// which the caller supplies. 2 gives [0,1,2],[1,1,2], so the times rise and do not repeat.
std::string points(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += std::string(i ? "," : "") + "[" + std::to_string(i) + ",1,2]";
    return out;
}

// A boat for the tests that call the checks directly, with no JSON in between. The calcTime keeps
// its default, and a test that needs a track adds it.
FleetBoat fleet_boat(std::string id, double lat, double lon) {
    FleetBoat boat;
    boat.user_id = std::move(id);
    boat.lat = lat;
    boat.lon = lon;
    return boat;
}

// A JSON member, not an instant. It has no comma on either side, so it goes last in an object,
// after a field that ends with one.
const std::string kT = R"("calcTime":"2026-09-10T18:30:00Z")";

// A fleet of `n` boats named prefix0, prefix1, ..., each with a track of ten points.
std::string fleet_named(const std::string& prefix, std::size_t n) {
    std::string out = R"({"boats":[)";
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ',';
        // The prefix goes into the JSON unescaped, so it must hold no quote or backslash. It shows
        // which of two posted fleets an answer came from: a0 or b0.
        out += R"({"userId":")" + prefix + std::to_string(i) + R"(","lat":1,"lon":2,"track":[)" + points(10) + "]," +
               kT + "}";
    }
    return out + "]}";
}

// A client on a connection with a small receive buffer that reads only when asked: the server's
// answer stays half written while it does not read.
class SlowReader {
public:
    SlowReader(std::uint16_t port, const std::string& request) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Set before connect, because the TCP handshake already announces a window drawn from this
        // buffer. A large buffer could take in much of the answer unread, and the server would
        // then have less left to wait with.
        const int small = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // gtest's ASSERT macros cannot be used in a constructor, so the outcome is kept for the
        // test to assert. A short send counts as a failure, since the server would wait for the
        // rest of the request. MSG_NOSIGNAL makes a closed connection an error here and not a
        // SIGPIPE, which would end the test program.
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
                     ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    }
    // The object owns its descriptor. A copy would close the same number twice, and the second
    // close could hit a descriptor opened since.
    SlowReader(const SlowReader&) = delete;
    SlowReader& operator=(const SlowReader&) = delete;
    ~SlowReader() { ::close(fd_); }

    bool connected() const { return connected_; }
    // Reads until at least `bytes` are in, or the connection ends.
    const std::string& read_at_least(std::size_t bytes) {
        char buffer[4096];
        // The goal counts what has come in since connecting, not in this call, so 0 reads nothing
        // and just returns the bytes at hand. The last recv may overshoot the goal by up to 4095
        // bytes.
        while (got_.size() < bytes) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // 0 is an orderly close and a negative value an error. Both end the reading quietly,
            // so the caller has to check what it got.
            if (n <= 0) break;
            got_.append(buffer, std::size_t(n));
        }
        return got_;
    }
    // npos is the largest size_t, which the string cannot reach, so the loop runs until recv
    // reports the end. The request must ask for Connection: close, or a connection kept open would
    // block this call.
    const std::string& read_to_end() { return read_at_least(std::string::npos); }

private:
    int fd_ = -1;
    bool connected_ = false;
    // Headers and body together, kept across calls, so the bytes of an early read are still there
    // at the end. The references handed out point here and must not outlive the reader.
    std::string got_;
};

TEST(GameFleet, PostRefusals) {
    GameServed served;
    // Left open after its last comma: each case appends its own fields and the closing brace.
    const std::string boat = R"({"userId":"u",)";
    // Counts and id lengths are tried on both sides of the limit: 5001 boats fail and 5000 pass,
    // 65 bytes fail and 64 pass, 50001 points fail and 50000 pass. The bad race with 60000 points
    // gets the race's message, so the race is checked before the count. The track of 300000 points
    // is about 3.8 MB but below the fleet's limit of 500000 points, so it is the body limit that
    // answers. JSON of the wrong shape gives 422, while values out of range give 400.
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
    // Near misses of the race and leg form: no separator, an empty leg, an empty race, and one
    // part too many.
    for (const char* race : {"779", "779_", "_1", "779_1_2"}) {
        SCOPED_TRACE(race);
        const auto a = fetch(served.port(), {.method = "POST",
                                             .path = "/api/game/track",
                                             .headers = kJson,
                                             .body = std::string(R"({"race":")") + race + R"(","points":[]})"});
        EXPECT_EQ(a.status, 400);
        // The backslashes are literal in these raw strings. They are the JSON escapes of the
        // quotes around the race, which the message repeats as it was posted.
        EXPECT_EQ(a.body,
                  std::string(R"({"error":"no race \")") + race + R"(\": the game's race and leg, like 779_1"})");
    }
}

// A read of a full fleet (megabytes) by a client that reads slowly: a fleet posted meanwhile is
// taken at once, later reads see it, and the slow client still gets the fleet it asked for, whole.
TEST(GameFleet, APostIsNotHeldByASlowReader) {
    GameServed served;
    const auto port = served.port();
    // With no boat held the fleet read answers just on:false, so a boat comes first. Its id is in
    // neither fleet, so the reads below leave no boat out and the counts match what was posted.
    ASSERT_EQ(fetch(port, {.method = "POST",
                           .path = "/api/game/boat",
                           .headers = kJson,
                           .body = R"({"userId":"me","lat":1,"lon":2,)" + kT + "}"})
                  .status,
              200);
    const auto first = fetch(
        port,
        {.method = "POST", .path = "/api/game/fleet", .headers = kJson, .body = fleet_named("a", kFleetBoatsMax)});
    ASSERT_EQ(first.status, 200) << first.body;

    // Written by hand, since fetch comes back with a finished answer and this one has to stay
    // unfinished. Connection: close is what lets read_to_end stop.
    SlowReader reader(port, "GET /api/game/fleet HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(reader.connected());
    // Seeing the start of the answer proves that the server took up this read before the second
    // fleet is posted. Without this wait the post could win the race, and the reader would rightly
    // get fleet b.
    ASSERT_TRUE(reader.read_at_least(1000).starts_with("HTTP/1.1 200")) << reader.read_at_least(0).substr(0, 200);

    // The reader now stands still with its answer part way. If the server held the game's lock
    // while writing, this post would wait for a client that reads on only after the post returns.
    const auto second =
        fetch(port, {.method = "POST", .path = "/api/game/fleet", .headers = kJson, .body = fleet_named("b", 2)});
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, R"({"boats":2})");
    const Json now = get_json(port, "/api/game/fleet");
    ASSERT_EQ(now["boats"].size(), 2u);
    EXPECT_EQ(now["boats"][0]["userId"], "b0");

    // The rest is drained only here, after the post and the newer read are done. The string also
    // holds the bytes read earlier, so it is the answer from its first byte.
    const std::string& answer = reader.read_to_end();
    const std::size_t body = answer.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    // The 4 skips the blank line that ends the headers. What follows is parsed as it stands, so
    // the answer must not come in chunks. Broken JSON gives a discarded value and no exception,
    // and the is_object check stops the test before it is indexed.
    const Json held = Json::parse(answer.substr(body + 4), nullptr, false);
    ASSERT_TRUE(held.is_object()) << answer.size() << " bytes";
    // Guards the test itself: an answer short enough to fit in the socket buffers would be written
    // at once, and the post would not have met a stalled writer.
    EXPECT_GT(answer.size(), 1'500'000u);
    // The full count, a0 in front and a complete track on the last boat show that the old answer
    // was neither cut short nor mixed with fleet b.
    ASSERT_EQ(held["boats"].size(), kFleetBoatsMax);
    EXPECT_EQ(held["boats"][0]["userId"], "a0");
    EXPECT_EQ(held["boats"][kFleetBoatsMax - 1]["track"].size(), 10u);
}

TEST(GameFleet, PointLimitOfTheFleet) {
    GameFleet fleet;
    // 100 boats of 5000 points make exactly 500000, the most that is taken. The check is called
    // directly because a body with that many points would be refused for its size first.
    for (std::size_t i = 0; i < 100; ++i) {
        FleetBoat boat = fleet_boat("u" + std::to_string(i), 0, 0);
        boat.track = std::vector<TrackPoint>(5000);
        fleet.boats.push_back(std::move(boat));
    }
    // Copied before the check, which takes the fleet by reference and may rewrite it.
    GameFleet more = fleet;
    EXPECT_FALSE(check_game_fleet(fleet).has_value());
    // One point more makes 500001. The limit is on the sum over the fleet, as this boat's own 5001
    // points are far below it.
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
    // A boat's longitude beyond 180 either way is moved by one full turn: 200 - 360 = -160 and
    // -190 + 360 = 170. Both 180 and -180 stay as posted, so the same meridian can be held under
    // two values.
    for (const Case c : {Case{200, -160}, Case{-190, 170}, Case{360, 0}, Case{180, 180}, Case{-180, -180}}) {
        SCOPED_TRACE(c.posted);
        // The check corrects the fleet in place, so the value to look at afterwards is in the same
        // object.
        GameFleet fleet{{fleet_boat("u", 1, c.posted)}};
        EXPECT_FALSE(check_game_fleet(fleet).has_value());
        EXPECT_EQ(fleet.boats[0].lon, c.held);
    }
    // Posted out of order and with time 10 twice. The check sorts by time in place and must keep
    // equal times in posted order, a before b, which an unstable sort would not promise.
    GameTrack track{.user_id = std::nullopt,
                    .race = "779_1",
                    .points = {{30, 1, 200, std::nullopt}, {10, 1, 1, "a"}, {20, 1, 1, std::nullopt}, {10, 1, 1, "b"}}};
    EXPECT_FALSE(check_game_track(track).has_value());
    // The track's longitude of 200 stays 200, unlike a boat's, which would become -160. A missing
    // user id or tag leaves its key out and does not write null.
    EXPECT_EQ(track_json(track).dump(),
              R"({"race":"779_1","points":[{"ts":10,"lat":1.0,"lon":1.0,"tag":"a"},{"ts":10,"lat":1.0,"lon":1.0,)"
              R"("tag":"b"},{"ts":20,"lat":1.0,"lon":1.0},{"ts":30,"lat":1.0,"lon":200.0}]})");
}

TEST(GameFleet, ReadsFollowTheBoat) {
    GameServed served;
    const auto port = served.port();
    // The player's own boat as part of a fleet, at longitude 200 so that its later answer also
    // shows the move to -160.
    const std::string me = R"({"userId":"me","lat":1,"lon":200,)" + kT + "}";
    const std::string other = R"({"userId":"other","lat":1,"lon":2,)" + kT + "}";
    // The steps share one state, so their order matters. The player's boat is left out when the
    // fleet is read, not when it is posted: the post counts 2, the read lists 1, and both appear
    // once the held boat has no id. A track naming another player is taken but not served, while
    // one naming nobody is. A refused fleet leaves the held one alone. After the DELETE a new boat
    // finds neither the old fleet nor the old track.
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
    auto held = served.state()->game.game_lock.lock();
    // The state is used directly under its lock, which is held to the end of the test. A request
    // that needs the lock would wait for good from here on, so the answers are built by calling
    // their functions.
    GameState& game = served.state()->game.state;
    // The fleet is held through a pointer to const, so it is replaced whole and not edited in
    // place.
    game.fleet = std::make_shared<const GameFleet>();
    game.track = GameTrack{.user_id = std::nullopt, .race = "1_1", .points = {}};
    // One second past the 150 second window, counted from when the boat was received and not from
    // its calcTime.
    const Instant now = game.received_at + seconds(151);
    EXPECT_EQ(game_fleet_answer(game, now).dump(), R"({"on":false})");
    EXPECT_EQ(game_track_answer(game, now).dump(), R"({"on":false})");
    // Only the time of receipt changes, so the answers below show that the quiet reads did not
    // drop the fleet or the track.
    game.received_at = now;
    EXPECT_EQ(game_fleet_answer(game, now).dump(), R"({"on":true,"boats":[]})");
    EXPECT_EQ(game_track_answer(game, now).dump(), R"({"race":"1_1","points":[],"on":true})");
}

}  // namespace
}  // namespace mrv::api::test
