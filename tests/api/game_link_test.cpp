// The game link's shared rules on their own: who may post, the current window, which posted boat
// replaces the held one, and the quiet form of the boat's answer.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "api/game/game_link.hpp"

namespace mrv::api {
namespace {

using namespace std::chrono;

// The expected times below are offsets from this instant: 150 s later is 13:02:30, and 300 s later
// is 13:05:00.
const Instant kT = sys_days(year(2026) / 9 / 10) + hours(13);

// The name stays unset, which lets AcceptBoat tell a posted boat from the held one.
GameBoat boat(std::optional<std::string> user, Instant calc) {
    GameBoat b;
    b.user_id = std::move(user);
    b.lat = 10;
    b.lon = 20;
    b.calc_time = calc;
    return b;
}

TEST(GameLink, LoopbackPeersOnly) {
    struct Case {
        const char* peer;
        bool accepted;
    };
    const Case cases[] = {
        {"127.0.0.1:5000", true},
        {"127.0.0.2:5000", true},
        {"127.255.1.9:1", true},
        {"[::1]:5000", true},
        {"[::ffff:127.0.0.1]:5000", true},
        {"[::ffff:192.168.1.5]:5000", false},
        {"[::2]:5000", false},
        {"192.168.1.5:5000", false},
        {"128.0.0.1:5000", false},
        {"[fe80::1]:5000", false},
        {"", false},
        {"localhost:5000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peer);
        // An empty result means accepted; otherwise it holds the refusal to answer with.
        const auto refused = require_loopback(c.peer);
        EXPECT_EQ(!refused.has_value(), c.accepted);
        if (refused) {
            EXPECT_EQ(refused->status, 403);
            EXPECT_EQ(refused->message, "the boat from the game comes from this computer's browser only");
        }
    }
}

TEST(GameLink, CurrentWindowIsInclusive) {
    // The first argument is the time of receipt, the second the present. The window is 150 s with
    // its end included, and one nanosecond more is outside.
    EXPECT_TRUE(is_current(kT, kT + seconds(150)));
    EXPECT_FALSE(is_current(kT, kT + seconds(150) + nanoseconds(1)));
    EXPECT_TRUE(is_current(kT + seconds(30), kT));  // the clock was set back
}

TEST(GameLink, AcceptBoat) {
    struct Case {
        const char* name;
        std::optional<std::string> held_user;
        std::optional<std::string> posted_user;
        seconds posted_offset;  // the posted calcTime after the held one
        bool is_new;
        bool received_refreshed;
    };
    // A boat of another player, or with an id on one side only, replaces the held one whatever its
    // time. For the same player a later calcTime replaces it, an equal one just refreshes the time
    // of receipt, and an earlier one changes nothing.
    const Case cases[] = {
        {"another player, earlier", "a", "b", seconds(-60), true, true},
        {"the same player, earlier", "a", "a", seconds(-60), false, false},
        {"the same player, equal", "a", "a", seconds(0), false, true},
        {"the same player, later", "a", "a", seconds(60), true, true},
        {"neither has an id, equal", std::nullopt, std::nullopt, seconds(0), false, true},
        {"one without an id, earlier", "a", std::nullopt, seconds(-60), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameState game(kT);
        GameBoat held = boat(c.held_user, kT);
        held.name = "held";
        ASSERT_TRUE(accept_boat(game, held, kT));
        // After the clear the same boat with the same calcTime counts as new again, since there is
        // nothing left to compare it with. Accepting it also resets `off`.
        clear_game_boat(game, Why::left, kT);
        EXPECT_TRUE(accept_boat(game, held, kT));  // nothing held after the DELETE
        EXPECT_FALSE(game.off.has_value());
        // Set by hand while a boat is held, so that the check below can tell whether the next post
        // resets it.
        game.off = std::pair{Why::silent, kT};

        // Later than the first receipt, so that a refreshed time differs from a kept one.
        const Instant t = kT + seconds(10);
        EXPECT_EQ(accept_boat(game, boat(c.posted_user, kT + c.posted_offset), t), c.is_new);
        EXPECT_EQ(game.received_at, c.received_refreshed ? t : kT);
        EXPECT_EQ(game.off.has_value(), !c.received_refreshed);
        EXPECT_EQ(game.boat->name.has_value(), !c.is_new);  // kept whole unless replaced
    }
}

TEST(GameLink, BoatAnswerForms) {
    GameState game(kT);
    // The start given to the state is kT, so 5 s later upSeconds is 5.
    auto answer = game_boat_answer(game, kT + seconds(5));
    EXPECT_EQ(answer.dump(),
              R"({"on":false,"why":"none","since":null,"extension":{"seen":false,"heardAt":null,"state":null,)"
              R"("upSeconds":5}})");

    // Received 250 ms after its calcTime, so the answers show which of the two a time is counted
    // from.
    ASSERT_TRUE(accept_boat(game, boat("a", kT), kT + milliseconds(250)));
    answer = game_boat_answer(game, kT + milliseconds(250) + seconds(150));
    EXPECT_EQ(answer["on"], true);
    EXPECT_EQ(answer["receivedAt"], "2026-09-10T13:00:00.250Z");
    EXPECT_TRUE(answer["sailCheck"].is_null());

    // This is 150.75 s after receipt, so the boat is quiet. `since` is the moment the window
    // ended, 13:00:00.250 + 150 s = 13:02:30.250, and not the moment of asking.
    answer = game_boat_answer(game, kT + seconds(151));
    EXPECT_EQ(answer["on"], false);
    EXPECT_EQ(answer["why"], "quiet");
    EXPECT_EQ(answer["since"], "2026-09-10T13:02:30.250Z");

    // A clear gives its own reason and time in place of quiet. The microsecond shows that the
    // fraction grows from three digits to six when it is needed.
    clear_game_boat(game, Why::closed, kT + seconds(200) + microseconds(1));
    answer = game_boat_answer(game, kT + seconds(201));
    EXPECT_EQ(answer["why"], "closed");
    EXPECT_EQ(answer["since"], "2026-09-10T13:03:20.000001Z");
}

TEST(GameLink, ExtensionObject) {
    ExtensionStatus status{.version = "1.3.2",
                           .game_open = false,
                           .why = Why::none,
                           .account = true,
                           .player = std::nullopt,
                           .boat = false};
    struct Case {
        const char* name;
        std::optional<seconds> heard_ago;
        std::optional<seconds> status_ago;
        std::string answer;
    };
    // The same 150 s window applies to two separate times: `seen` follows the last thing heard,
    // and `state` follows the last status. So a status 200 s old is dropped while recent boat
    // posts keep `seen` true. heardAt is given even when `seen` is false.
    const Case cases[] = {
        {"nothing heard", std::nullopt, std::nullopt, R"({"seen":false,"heardAt":null,"state":null,"upSeconds":300})"},
        {"a boat post only", seconds(10), std::nullopt,
         R"({"seen":true,"heardAt":"2026-09-10T13:04:50Z","state":null,"upSeconds":300})"},
        {"a status 200 s old, boat posts since", seconds(10), seconds(200),
         R"({"seen":true,"heardAt":"2026-09-10T13:04:50Z","state":null,"upSeconds":300})"},
        {"a status 150 s old", seconds(150), seconds(150),
         R"({"seen":true,"heardAt":"2026-09-10T13:02:30Z","state":{"version":"1.3.2","gameOpen":false,)"
         R"("why":"none","account":true,"boat":false},"upSeconds":300})"},
        {"heard 151 s ago", seconds(151), std::nullopt,
         R"({"seen":false,"heardAt":"2026-09-10T13:02:29Z","state":null,"upSeconds":300})"},
    };
    // The extra 999 ms are for the upSeconds check alone. The first check takes them off again, or
    // the status exactly 150 s old would be 150.999 s old and outside the window.
    const Instant now = kT + seconds(300) + milliseconds(999);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameState game(kT);
        if (c.heard_ago) game.heard_at = kT + seconds(300) - *c.heard_ago;
        if (c.status_ago) {
            game.extension = status;
            game.extension_at = kT + seconds(300) - *c.status_ago;
        }
        EXPECT_EQ(extension_json(game, now - milliseconds(999)).dump(), c.answer);
        EXPECT_EQ(extension_json(game, now)["upSeconds"], 300);  // truncated
    }
}

TEST(GameLink, BoatJsonKeys) {
    GameBoat b = boat(std::nullopt, kT);
    EXPECT_EQ(game_boat_json(b).dump(), R"({"lat":10.0,"lon":20.0,"calcTime":"2026-09-10T13:00:00Z"})");
    // Adds `on` and the time of receipt to the plain boat. The single nanosecond forces nine
    // digits, while the calcTime on a whole second has no fraction.
    EXPECT_EQ(boat_json(b, kT + nanoseconds(1)).dump(),
              R"({"lat":10.0,"lon":20.0,"calcTime":"2026-09-10T13:00:00Z","on":true,)"
              R"("receivedAt":"2026-09-10T13:00:00.000000001Z"})");
}

}  // namespace
}  // namespace mrv::api
