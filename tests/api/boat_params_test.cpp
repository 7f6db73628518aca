/*
 * Pins how raw query text for a boat becomes values or refusals. read_boat_query splits the query
 * into optional texts, and one reader per parameter then turns such a text into a number, a flag,
 * an option set or a sail. The tables call these readers directly: nullopt stands for a missing
 * key, and an empty text gets the same result as a missing one. Refusals are compared with the
 * expected http::ApiError, message included, since the wording is part of the answer.
 */
#include "api/boats/boat_params.hpp"
#include "api/boats/boat_speed.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "boats_fixture.hpp"

namespace mrv::api {
namespace {

using testing_support::packaged_rules;

const std::string kUnknownSail =
    ": use an id 1 to 7 or a name (Jib, Spi, Staysail, LightJib, Code0, HeavyGnk, LightGnk)";

TEST(BoatParams, BoatOfThePathIdIsExact) {
    const std::pair<std::string, std::string> table[] = {
        {"nope", R"(no boat "nope" in the rules (GET /api/boats lists them))"},
        {"IMOCA", R"(no boat "IMOCA" in the rules (GET /api/boats lists them))"},
        {"imoca ", R"(no boat "imoca " in the rules (GET /api/boats lists them))"},
        {" imoca", R"(no boat " imoca" in the rules (GET /api/boats lists them))"},
        {"a\"b\\c\td\n", R"(no boat "a\"b\\c\td\n" in the rules (GET /api/boats lists them))"},
        {"e\xCC\x81", R"(no boat "e\u{301}" in the rules (GET /api/boats lists them))"},
        {"", R"(no boat "" in the rules (GET /api/boats lists them))"},
    };
    for (const auto& [id, message] : table) {
        SCOPED_TRACE(id);
        const auto found = boat_for_id(packaged_rules(), id);
        ASSERT_FALSE(found.has_value());
        EXPECT_EQ(found.error(), http::not_found(message));
    }
    const auto imoca = boat_for_id(packaged_rules(), "imoca");
    ASSERT_TRUE(imoca.has_value());
    EXPECT_EQ((*imoca)->entry.id, "imoca");
}

TEST(BoatParams, NumberReader) {
    struct Case {
        std::optional<std::string_view> text;
        std::optional<float> value;  // none: absent
        std::string refusal;  // empty: read
    };
    // Blanks round the text are dropped, the no-break space U+00A0 and the wide space U+3000 among
    // them, and the refusal quotes what is left, so " x\t" is reported as "x". Too large and too
    // small differ: 1e39 is beyond the largest float, about 3.4e38, and is refused, while 1e-50
    // becomes 0.
    const Case table[] = {
        {std::nullopt, std::nullopt, ""},
        {"", std::nullopt, ""},
        {" ", std::nullopt, ""},
        {"\u00a0\u3000", std::nullopt, ""},
        {"5", 5.0f, ""},
        {" 12.5 ", 12.5f, ""},
        {"5.", 5.0f, ""},
        {".5", 0.5f, ""},
        {"+3", 3.0f, ""},
        {"-0", -0.0f, ""},
        {"1e3", 1000.0f, ""},
        {"2.5E-1", 0.25f, ""},
        {"1e-50", 0.0f, ""},
        {"0.1", 0.1f, ""},
        {"abc", std::nullopt, R"(bad tws "abc": a number)"},
        {"1e39", std::nullopt, R"(bad tws "1e39": a number)"},
        {"-1e39", std::nullopt, R"(bad tws "-1e39": a number)"},
        {"inf", std::nullopt, R"(bad tws "inf": a number)"},
        {"-Infinity", std::nullopt, R"(bad tws "-Infinity": a number)"},
        {"NaN", std::nullopt, R"(bad tws "NaN": a number)"},
        {".", std::nullopt, R"(bad tws ".": a number)"},
        {"1e", std::nullopt, R"(bad tws "1e": a number)"},
        {"0x10", std::nullopt, R"(bad tws "0x10": a number)"},
        {"1 000", std::nullopt, R"(bad tws "1 000": a number)"},
        {"1_000", std::nullopt, R"(bad tws "1_000": a number)"},
        {"++1", std::nullopt, R"(bad tws "++1": a number)"},
        {" x\t", std::nullopt, R"(bad tws "x": a number)"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.text.value_or("(absent)")));
        const auto got = parse_number_param("tws", c.text);
        // An empty refusal means the call must succeed. The value can still be none, which is how
        // a blank parameter is told from a wrong one.
        if (!c.refusal.empty()) {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error(), http::bad_request(c.refusal));
            continue;
        }
        ASSERT_TRUE(got.has_value()) << got.error().message;
        EXPECT_EQ(got->has_value(), c.value.has_value());
        if (*got && c.value) {
            EXPECT_EQ(**got, *c.value);
            // -0.0 equals 0.0, so comparing the values can't tell them apart; the sign bit shows
            // that "-0" keeps its sign.
            EXPECT_EQ(std::signbit(**got), std::signbit(*c.value));
        }
    }
}

TEST(BoatParams, WindSpeedAndStamina) {
    struct Case {
        std::optional<std::string_view> text;
        float value;
        std::string refusal;
    };
    // The wind speed has no default, so a blank text is refused like a missing one. The range
    // refusal prints the number that was read, not the text: "-1e-3" is reported as -0.001. "-0"
    // passes, since -0.0 is not less than 0.
    const Case tws[] = {
        {std::nullopt, 0, "tws is required (true wind speed, knots)"},
        {"", 0, "tws is required (true wind speed, knots)"},
        {" ", 0, "tws is required (true wind speed, knots)"},
        {"-0", 0, ""},
        {"0", 0, ""},
        {"250", 250, ""},
        {"-2.5", 0, "bad tws -2.5: knots, 0 or more"},
        {"-1e-3", 0, "bad tws -0.001: knots, 0 or more"},
        {"abc", 0, R"(bad tws "abc": a number)"},
    };
    for (const Case& c : tws) {
        SCOPED_TRACE(std::string(c.text.value_or("(absent)")));
        const auto got = parse_tws_param(c.text);
        if (c.refusal.empty()) {
            ASSERT_TRUE(got.has_value()) << got.error().message;
            EXPECT_EQ(*got, c.value);
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error(), http::bad_request(c.refusal));
        }
    }
    // Unlike the wind speed, the stamina has a default, 100 when the text is absent or empty. Both
    // ends of 0 to 100 are allowed.
    const Case stamina[] = {
        {std::nullopt, 100, ""},
        {"", 100, ""},
        {"0", 0, ""},
        {"100", 100, ""},
        {"55.5", 55.5f, ""},
        {"100.5", 0, "bad stamina 100.5: percent, 0 to 100"},
        {"-1", 0, "bad stamina -1: percent, 0 to 100"},
        {"full", 0, R"(bad stamina "full": a number)"},
    };
    for (const Case& c : stamina) {
        SCOPED_TRACE(std::string(c.text.value_or("(absent)")));
        const auto got = parse_stamina_param(c.text);
        if (c.refusal.empty()) {
            ASSERT_TRUE(got.has_value()) << got.error().message;
            EXPECT_EQ(*got, c.value);
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error(), http::bad_request(c.refusal));
        }
    }
}

TEST(BoatParams, ClampWords) {
    struct Case {
        std::optional<std::string_view> text;
        bool value;
        std::string refusal;
    };
    // The word is trimmed and lowercased before it is compared, and the refusal quotes the result,
    // so "MAYBE" comes back as "maybe". Only ASCII letters change: in the last row the T becomes t
    // while É, the bytes C3 89, stays as it is.
    const Case table[] = {
        {std::nullopt, true, ""},
        {"", true, ""},
        {"  ", true, ""},
        {"1", true, ""},
        {"on", true, ""},
        {"ON", true, ""},
        {" True ", true, ""},
        {"0", false, ""},
        {"off", false, ""},
        {"Off", false, ""},
        {"FALSE", false, ""},
        {"yes", false, R"(bad clamp "yes": use 0 or 1)"},
        {"MAYBE", false, R"(bad clamp "maybe": use 0 or 1)"},
        {" 2 ", false, R"(bad clamp "2": use 0 or 1)"},
        {"ÉTÉ", false, "bad clamp \"\xC3\x89t\xC3\x89\": use 0 or 1"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.text.value_or("(absent)")));
        const auto got = parse_clamp_param(c.text);
        if (c.refusal.empty()) {
            ASSERT_TRUE(got.has_value()) << got.error().message;
            EXPECT_EQ(*got, c.value);
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error(), http::bad_request(c.refusal));
        }
    }
}

TEST(BoatParams, OptionSets) {
    const std::string tail =
        ": use light, heavy, reach, foil, hull, winch, furler, jacket, lounge, autosail or the code lhrfpwmjca";
    struct Case {
        std::optional<std::string_view> text;
        boat::Options value;
        std::string refusal;
    };
    // Each option is one bit: light, heavy and reach fill the lowest three, 1 + 2 + 4 = 7, and all
    // ten give 2^10 - 1 = 1023. Names are taken in upper or lower case, but the code letters are
    // not, so "LHR" is refused. An unknown name is echoed with the space in front of it, hence the
    // two spaces in one refusal.
    const Case table[] = {
        {std::nullopt, 0, ""},
        {"", 0, ""},
        {"lhr", 7, ""},
        {"light,heavy,reach", 7, ""},
        {"Light, HEAVY ,reach", 7, ""},
        {"all", 1023, ""},
        {"light,sails", 0, "unknown option sails" + tail},
        {"light, sails ", 0, "unknown option  sails" + tail},
        {"LHR", 0, "unknown option LHR" + tail},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.text.value_or("(absent)")));
        const auto got = parse_options_param(c.text);
        if (c.refusal.empty()) {
            ASSERT_TRUE(got.has_value()) << got.error().message;
            EXPECT_EQ(*got, c.value);
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error(), http::bad_request(c.refusal));
        }
    }
}

TEST(BoatParams, SailsAndTheOptionsTheyNeed) {
    struct Case {
        std::optional<std::string_view> text;
        boat::Options options;
        std::optional<boat::Sail> value;
        std::string refusal;
    };
    // The text is resolved to a sail first and the option it needs is checked after, so "3" with
    // only light set names the Staysail in its refusal. The words auto and best give none, as an
    // absent text does. Blanks round auto are dropped, but its case counts: "Auto" is refused
    // although "Code0" and "jib" are both taken.
    const Case table[] = {
        {std::nullopt, 0, std::nullopt, ""},
        {"", 0, std::nullopt, ""},
        {" auto ", 0, std::nullopt, ""},
        {"best", 0, std::nullopt, ""},
        {"jib", 0, boat::Sail::Jib, ""},
        {"+2", 0, boat::Sail::Spi, ""},
        {"Code0", boat::kOptionReach, boat::Sail::Code0, ""},
        {"code 0", boat::kOptionReach, boat::Sail::Code0, ""},
        {"light_gnk", boat::kOptionLight, boat::Sail::LightGnk, ""},
        {"Auto", 0, std::nullopt, R"(unknown sail "Auto")" + kUnknownSail},
        {"AUTO", 0, std::nullopt, R"(unknown sail "AUTO")" + kUnknownSail},
        {"0", 0, std::nullopt, R"(unknown sail "0")" + kUnknownSail},
        {" 8 ", 0, std::nullopt, R"(unknown sail "8")" + kUnknownSail},
        {"Code0", 0, std::nullopt, "the Code 0 needs the reach option"},
        {"3", boat::kOptionLight, std::nullopt, "the Staysail needs the heavy option"},
        {"LightJib", boat::kOptionHeavy, std::nullopt, "the Light jib needs the light option"},
        {"HG", 0, std::nullopt, "the Heavy gennaker needs the heavy option"},
        {"7", boat::kOptionReach, std::nullopt, "the Light gennaker needs the light option"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.text.value_or("(absent)")));
        const auto got = parse_sail_param(c.text, c.options);
        if (c.refusal.empty()) {
            ASSERT_TRUE(got.has_value()) << got.error().message;
            EXPECT_EQ(*got, c.value);
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error(), http::bad_request(c.refusal));
        }
    }
}

TEST(BoatQuery, RepeatedKeysAndStrangers) {
    const auto twice = read_boat_query("tws=10&tws=12", speed_query_record());
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error(), http::bad_request("Failed to deserialize query string: duplicate field `tws`"));
    // speed is not a field of the record, so it may even be repeated, and TWS is a stranger too
    // because keys are matched by case. A key without "=" gives an empty text, not an absent one,
    // which the checks on twa and stamina tell apart.
    const auto read = read_boat_query("speed=3&speed=4&twa&TWS=1&tws=10", speed_query_record());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->tws, "10");
    EXPECT_EQ(read->twa, "");
    EXPECT_EQ(read->stamina, std::nullopt);
    EXPECT_EQ(read_boat_query("", speed_query_record())->tws, std::nullopt);
}

}  // namespace
}  // namespace mrv::api
