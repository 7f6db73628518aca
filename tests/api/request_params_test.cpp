/*
 * Table tests for the functions that turn request text into a model, an instant, a list of
 * instants, a wind choice or a wind step. A reading succeeds with a value or fails with an error
 * that has a status and a message. The tests compare status 400 and the whole message, so a change
 * of wording or quoting breaks them. No test shares state with another, and the current time is
 * passed in as an argument, so no result depends on the real clock.
 */
#include "api/request_params.hpp"

#include <gtest/gtest.h>

#include "api/lookup_fixture.hpp"

namespace mrv::api {
namespace {

using testing_support::instant_at;

// The tail of the unknown-model messages. Since those are compared whole, the ids and their order
// here must match what model_param prints.
constexpr std::string_view kIds = "(gfs, ecmwf-ifs, ecmwf-aifs, aigfs, gdps, icon-eu)";

TEST(ModelParam, NamesAModelOrRefusesTheQuotedText) {
    struct Case {
        const char* name;
        std::optional<std::string_view> text;
        std::string_view id;  // empty: refused
        std::string message;
    };
    // Blank text counts as absent and gives gfs, and the id is matched after trimming and without
    // regard to case. The refusal quotes the trimmed text, so " foo " is reported as "foo", and a
    // quote inside it is escaped.
    const Case cases[] = {
        {"absent", std::nullopt, "gfs", ""},
        {"empty", "", "gfs", ""},
        {"blank", " \t ", "gfs", ""},
        {"blanks around", " gfs ", "gfs", ""},
        {"other case", "Gfs", "gfs", ""},
        {"another model", "ICON-EU", "icon-eu", ""},
        {"no such id", "ecmwf", "", fmt::format("unknown model \"ecmwf\" {}", kIds)},
        {"trimmed in the message", " foo ", "", fmt::format("unknown model \"foo\" {}", kIds)},
        {"a quote escaped", "a\"b", "", fmt::format("unknown model \"a\\\"b\" {}", kIds)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = model_param(c.text);
        if (c.id.empty()) {
            ASSERT_FALSE(m);
            EXPECT_EQ(m.error().status, 400);
            EXPECT_EQ(m.error().message, c.message);
        } else {
            ASSERT_TRUE(m) << m.error().message;
            // A success yields something that points to the model, hence the double step: first
            // out of the result, then to the model's id.
            EXPECT_EQ((*m)->id, c.id);
        }
    }
}

TEST(ParseTimeParam, ReadsNowRfc3339AndCycles) {
    // 13:30 and a quarter of a second: the fraction would be lost if an absent, empty or "now"
    // text gave a rounded time instead of exactly the instant passed in.
    const Instant now = instant_at(13.5) + std::chrono::milliseconds(250);
    const std::string bad_now = "bad time \"NOW\": use RFC 3339 like 2026-09-10T18:30:00Z";
    struct Case {
        const char* name;
        std::optional<std::string_view> text;
        std::optional<Instant> want;  // none: refused
        std::string message;
    };
    // An offset is converted: 20:30 at +02:00 is 18:30 UTC, which is instant_at(18.5). The short
    // forms name a cycle, so hour 06 is read and hour 13 refused. Unlike model_param, this reading
    // doesn't trim: a single blank is refused, and so is "NOW" in capitals.
    const Case cases[] = {
        {"absent", std::nullopt, now, ""},
        {"empty", "", now, ""},
        {"now", "now", now, ""},
        {"NOW", "NOW", std::nullopt, bad_now},
        {"an offset", "2026-09-10T20:30:00+02:00", instant_at(18.5), ""},
        {"no offset", "2026-09-10T20:30:00", std::nullopt,
         "bad time \"2026-09-10T20:30:00\": use RFC 3339 like 2026-09-10T18:30:00Z"},
        {"ten digits", "2026091006", instant_at(6), ""},
        {"date and hour", "2026-09-10T06", instant_at(6), ""},
        {"hour 13", "2026091013", std::nullopt, "bad time \"2026091013\": use RFC 3339 like 2026-09-10T18:30:00Z"},
        {"blank", " ", std::nullopt, "bad time \" \": use RFC 3339 like 2026-09-10T18:30:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = parse_time_param(c.text, now);
        if (c.want) {
            ASSERT_TRUE(t) << t.error().message;
            EXPECT_EQ(*t, *c.want);
        } else {
            ASSERT_FALSE(t);
            EXPECT_EQ(t.error().status, 400);
            EXPECT_EQ(t.error().message, c.message);
        }
    }
}

TEST(ParsePointTimes, TheFirstRefusedTextEndsTheReadingWithItsIndex) {
    const Instant now = instant_at(13);
    const std::vector<std::string> good{"now", "2026091006"};
    auto read = parse_point_times(good, now);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (std::vector<Instant>{now, instant_at(6)}));

    // Two texts are bad, but only the first is reported. Its index counts from 0, so "later" in
    // second place is "point 1".
    const std::vector<std::string> bad{"now", "later", "sooner"};
    auto refused = parse_point_times(bad, now);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().status, 400);
    EXPECT_EQ(refused.error().message, "point 1: bad time \"later\": use RFC 3339 like 2026-09-10T18:30:00Z");
}

TEST(ParseWindParam, GameOrNewestExactly) {
    struct Case {
        const char* name;
        std::optional<std::string_view> text;
        WindChoice absent;
        std::optional<WindChoice> want;
        std::string message;
    };
    // Only an absent parameter takes the caller's default, which is why the given values are
    // paired with the opposite default. An empty text is not absent and is refused, and neither
    // case nor blanks are forgiven.
    const Case cases[] = {
        {"absent", std::nullopt, WindChoice::game, WindChoice::game, ""},
        {"absent, the caller's default", std::nullopt, WindChoice::newest, WindChoice::newest, ""},
        {"game", "game", WindChoice::newest, WindChoice::game, ""},
        {"newest", "newest", WindChoice::game, WindChoice::newest, ""},
        {"empty", "", WindChoice::game, std::nullopt, "bad wind \"\": game or newest"},
        {"capital", "Game", WindChoice::game, std::nullopt, "bad wind \"Game\": game or newest"},
        {"blank after", "game ", WindChoice::game, std::nullopt, "bad wind \"game \": game or newest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = parse_wind_param(c.text, c.absent);
        if (c.want) {
            ASSERT_TRUE(w);
            EXPECT_EQ(*w, *c.want);
        } else {
            ASSERT_FALSE(w);
            EXPECT_EQ(w.error().status, 400);
            EXPECT_EQ(w.error().message, c.message);
        }
    }
}

TEST(ParseWindStep, ThreeByDefaultOneOrThreeGiven) {
    EXPECT_EQ(parse_wind_step(std::nullopt, "step"), 3u);
    EXPECT_EQ(parse_wind_step(1, "step"), 1u);
    EXPECT_EQ(parse_wind_step(3, "step"), 3u);
    // The key is the caller's own name for the field and is repeated in the message. The last
    // value is 2^32 + 3, which would become 3 if it were cut to 32 bits before the check, so the
    // test holds the check to the full 64-bit value.
    for (auto [value, key, message] :
         {std::tuple<std::uint64_t, const char*, const char*>{
              2, "step", "bad step 2: 3 (the game's steps) or 1 (every step a run has)"},
          {0, "windStep", "bad windStep 0: 3 (the game's steps) or 1 (every step a run has)"},
          {4294967299u, "settings.windStep",
           "bad settings.windStep 4294967299: 3 (the game's steps) or 1 (every step a run has)"}}) {
        SCOPED_TRACE(message);
        auto s = parse_wind_step(value, key);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().status, 400);
        EXPECT_EQ(s.error().message, message);
    }
}

}  // namespace
}  // namespace mrv::api
