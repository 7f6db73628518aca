// The game's wind update times: the cycle each stands for, the times the game can have, which
// posted pair is held, and what GET /api/runs will report of it.
#include <gtest/gtest.h>

#include "api/game/game_wind.hpp"
#include "game_fixture.hpp"

namespace mrv::api::test {
namespace {

// A text that cannot be parsed is marked as a failure and the epoch returned, so the caller goes
// on. ASSERT_TRUE cannot be used here, as it returns without a value.
Instant at(const char* text) {
    auto t = parse_rfc3339(text);
    EXPECT_TRUE(t.has_value()) << text;
    return t.value_or(Instant{});
}

TEST(GameWind, Cycles) {
    struct Case {
        const char* update;
        const char* cycle;
    };
    // The cases fit taking 3 h 30 min off the update and rounding down to a step of 6 hours: 09:30
    // gives 06:00, one second less gives 00:00. The 1970 case lands before the epoch, at 21:30 the
    // day before, and must still round down to 18:00; cutting towards zero would give midnight.
    const Case cases[] = {
        {"2026-09-10T09:30:00Z", "2026-09-10T06:00:00Z"},     {"2026-09-10T09:29:59Z", "2026-09-10T00:00:00Z"},
        {"2026-09-10T03:29:59.500Z", "2026-09-09T18:00:00Z"}, {"2026-09-10T03:30:00Z", "2026-09-10T00:00:00Z"},
        {"1970-01-01T01:00:00Z", "1969-12-31T18:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        EXPECT_EQ(game_time_text(game_wind_cycle(at(c.update))), c.cycle);
    }
}

TEST(GameWind, TimesOfTheGame) {
    const Instant now = at("2026-09-10T13:00:00Z");
    struct Case {
        const char* name;
        GameWind wind;
        std::string refusal;  // empty: accepted
    };
    // Both ends are allowed: the first moment of 2020 and exactly 24 h after `now`; one
    // millisecond more is refused. The fine update is checked as well when present, and the
    // message names the field that failed.
    const Case cases[] = {
        {"the first day", {at("2020-01-01T00:00:00Z"), std::nullopt}, ""},
        {"the day before",
         {at("2019-12-31T23:59:59Z"), std::nullopt},
         "lastWindUpdate 2019-12-31 23:59:59 UTC: not a time of the game's"},
        {"24 h ahead", {now + hours(24), std::nullopt}, ""},
        {"a millisecond more",
         {now + hours(24) + milliseconds(1), std::nullopt},
         "lastWindUpdate 2026-09-11 13:00:00.001 UTC: not a time of the game's"},
        {"a fine update in 2019",
         {at("2026-09-10T09:30:00Z"), at("2019-06-01T00:00:00Z")},
         "lastFineWindUpdate 2019-06-01 00:00:00 UTC: not a time of the game's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = check_game_wind(c.wind, now);
        // An accepted pair yields an empty text, so this one line checks both outcomes.
        EXPECT_EQ(refused ? refused->message : "", c.refusal);
        if (refused) {
            EXPECT_EQ(refused->status, 400);
        }
    }
}

TEST(GameWind, OnlyLaterPairsAreHeld) {
    const Instant u = at("2026-09-10T09:30:00Z");
    const Instant f = at("2026-09-10T10:00:00Z");
    struct Case {
        const char* name;
        GameWind held;
        GameWind posted;
        bool is_new;
    };
    // The update decides first, and the fine one only when the updates are equal; an absent fine
    // update ranks below any present one. So an older update loses even with a later fine one, and
    // a fine time nine hours earlier still beats none.
    const Case cases[] = {
        {"the same pair", {u, f}, {u, f}, false},
        {"an older update", {u, f}, {u - hours(6), f + hours(1)}, false},
        {"a later update", {u, f}, {u + seconds(1), std::nullopt}, true},
        {"a later fine update", {u, f}, {u, f + seconds(1)}, true},
        {"an absent fine update against a held one", {u, f}, {u, std::nullopt}, false},
        {"a present fine update against an absent one", {u, std::nullopt}, {u, f - hours(9)}, true},
        {"two absent", {u, std::nullopt}, {u, std::nullopt}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case, so that the pair to be held is itself accepted first.
        GameState game(u);
        ASSERT_TRUE(accept_game_wind(game, c.held, u));
        EXPECT_EQ(accept_game_wind(game, c.posted, u + hours(1)), c.is_new);
        // The time of receipt moves only with a pair that is taken; a repeat an hour later leaves
        // it at `u`.
        EXPECT_EQ(game.wind->second, c.is_new ? u + hours(1) : u);
    }
}

TEST(GameWind, PostsAndTheHeldObject) {
    GameServed served;
    const auto port = served.port();
    {
        auto held = served.state()->game.game_lock.lock();
        EXPECT_TRUE(held_game_wind_json(served.state()->game.state).is_null());
    }
    // The steps share one state, so their order matters. The answer gives the cycle of the posted
    // time, not of the held one: 09:29:59 is not new, yet answers with 00:00. The DELETE of the
    // boat must leave the wind alone, which the checks after it show.
    run_steps(port,
              {
                  {"a first update", "POST", "/api/game/wind", R"({"lastWindUpdate":"2026-09-10T09:30:00Z"})", 200,
                   R"({"new":true,"cycle":"2026-09-10T06:00:00Z"})"},
                  {"the same again", "POST", "/api/game/wind", R"({"lastWindUpdate":"2026-09-10T09:30:00Z"})", 200,
                   R"({"new":false,"cycle":"2026-09-10T06:00:00Z"})"},
                  {"an earlier one", "POST", "/api/game/wind", R"({"lastWindUpdate":"2026-09-10T09:29:59Z"})", 200,
                   R"({"new":false,"cycle":"2026-09-10T00:00:00Z"})"},
                  {"before 2020", "POST", "/api/game/wind", R"({"lastWindUpdate":"2019-12-31T23:59:59Z"})", 400,
                   R"({"error":"lastWindUpdate 2019-12-31 23:59:59 UTC: not a time of the game's"})"},
                  {"25 h after the start", "POST", "/api/game/wind", R"({"lastWindUpdate":"2026-09-11T14:00:00Z"})",
                   400, R"({"error":"lastWindUpdate 2026-09-11 14:00:00 UTC: not a time of the game's"})"},
                  {"milliseconds", "POST", "/api/game/wind", R"({"lastWindUpdate":1789000000000})", 422,
                   "Failed to deserialize the JSON body into the target type: ", true},
                  {"the DELETE", "DELETE", "/api/game/boat", "", 204, ""},
              });
    // A caller elsewhere on the network is refused. Its 12:00 is later than the held 09:30 and
    // would have replaced it, so the check of lastWindUpdate below also shows that nothing was
    // stored.
    const http::Response lan = served.from_peer("192.168.1.5:1", http::Method::post, "/api/game/wind",
                                                R"({"lastWindUpdate":"2026-09-10T12:00:00Z"})");
    EXPECT_EQ(lan.status, 403);

    auto held = served.state()->game.game_lock.lock();
    const Json wind = held_game_wind_json(served.state()->game.state);
    EXPECT_EQ(wind["lastWindUpdate"], "2026-09-10T09:30:00Z");
    EXPECT_EQ(wind["cycle"], "2026-09-10T06:00:00Z");
    // Without a fine update the held object still has both fine keys, as null, so its set of keys
    // stays the same.
    EXPECT_TRUE(wind["lastFineWindUpdate"].is_null());
    EXPECT_TRUE(wind["fineCycle"].is_null());
    std::vector<std::string> keys;
    for (const auto& [key, value] : wind.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"lastWindUpdate", "cycle", "lastFineWindUpdate", "fineCycle", "receivedAt"}));
}

TEST(GameWind, JsonForms) {
    // One time has an offset and the other a short fraction; both come out in UTC, with no
    // fraction or with three digits.
    const GameWind wind{at("2026-09-10T12:00:00+02:00"), at("2026-09-10T10:00:00.5Z")};
    EXPECT_EQ(game_wind_record_json(wind).dump(),
              R"({"lastWindUpdate":"2026-09-10T10:00:00Z","lastFineWindUpdate":"2026-09-10T10:00:00.500Z"})");
    EXPECT_EQ(game_wind_json(wind, at("2026-09-10T13:00:00Z")).dump(),
              R"({"lastWindUpdate":"2026-09-10T10:00:00Z","cycle":"2026-09-10T06:00:00Z",)"
              R"("lastFineWindUpdate":"2026-09-10T10:00:00.500Z","fineCycle":"2026-09-10T06:00:00Z",)"
              R"("receivedAt":"2026-09-10T13:00:00Z"})");
    // Unlike the held object, the record leaves an absent fine update out altogether.
    EXPECT_EQ(game_wind_record_json({wind.last_wind_update, std::nullopt}).dump(),
              R"({"lastWindUpdate":"2026-09-10T10:00:00Z"})");
}

}  // namespace
}  // namespace mrv::api::test
