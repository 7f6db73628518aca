/*
 * Runs get_boat_speed on query strings and checks the JSON text it answers, or the error it
 * refuses with, with no server in between. Most cases read the packaged rules, loaded once and
 * shared between the tests; the cap and legacy cases write a small rules directory into a
 * temporary folder. Numbers are compared through dump() or in the raw text where their written
 * form matters, since 10.0 and 10 are equal once parsed. The last test is about refusals and the
 * order in which they are decided.
 */
#include "api/boats/boat_speed.hpp"

#include <gtest/gtest.h>

#include "boats_fixture.hpp"

namespace mrv::api {
namespace {

using nlohmann::ordered_json;
using testing_support::keys_of;
using testing_support::packaged_rules;
using testing_support::parsed;

// A refusal is recorded as a test failure by parsed and comes back as JSON null, so the caller
// goes on with a null value unless it asserts on what it looks up.
ordered_json imoca_speed(std::string_view q) { return parsed(get_boat_speed(packaged_rules(), "imoca", q)); }

TEST(BoatSpeed, AnswerKeysWithoutAnAngle) {
    const auto answer = get_boat_speed(packaged_rules(), "imoca", "tws=10");
    ASSERT_TRUE(answer.has_value());
    const ordered_json speed = ordered_json::parse(*answer);
    // ordered_json keeps the keys as they were read, so a moved key fails here just as a missing
    // one does.
    EXPECT_EQ(keys_of(speed),
              (std::vector<std::string>{"id", "name", "legacy", "tws", "options", "optionsCode", "clamp", "stamina",
                                        "combined", "maxSpeed", "top", "bestVmg", "point", "penalties", "staminaFactor",
                                        "recoveryMinutesPerPoint", "iceSpeedRatio", "staminaCoefficient",
                                        "staminaCoefficientKnown"}));
    // The key is still written when no twa is given and holds null, so clients tell a missing
    // angle by the value and not by the key.
    EXPECT_TRUE(speed["point"].is_null());
    // These stretches also pin the defaults for what the query left out: no options, clamp on,
    // stamina 100.
    EXPECT_NE(answer->find(R"("tws":10.0,"options":"","optionsCode":"","clamp":true,"stamina":100.0,)"),
              std::string::npos);
    EXPECT_NE(answer->find(R"("iceSpeedRatio":0.3,"staminaCoefficient":1.2,"staminaCoefficientKnown":true})"),
              std::string::npos);
    EXPECT_EQ(keys_of(speed["penalties"]), (std::vector<std::string>{"tack", "gybe", "sailChange"}));
    EXPECT_EQ(keys_of(speed["combined"]), (std::vector<std::string>{"tackAndSailChange", "gybeAndSailChange"}));
    EXPECT_EQ(keys_of(speed["bestVmg"]), (std::vector<std::string>{"upwind", "downwind"}));
    // The factor at full stamina: it turns the 300 s tack timer for light wind into the 150 s of
    // the next test.
    EXPECT_EQ(speed["staminaFactor"], 0.5);
}

TEST(BoatSpeed, PackagedImocaPenalties) {
    struct Case {
        std::string query;
        std::string json_pointer;
        std::string want;  // the value as written
    };
    // Seconds are the timer for the wind times the stamina factor: at 10 kt curve is 0 and 300 *
    // 0.5 = 150, at 30 kt curve is 1 and 660 * 0.5 = 330. Stamina 0 gives 600, twice the timer.
    // Option w raises the ratio from 0.5 to 0.7 and leaves the seconds alone. A twa is wrapped and
    // then folded into 0 to 180: -190 becomes 170, 540 is 360 + 180, and -30 loses its sign.
    const Case table[] = {
        {"tws=10", "/penalties/tack",
         R"({"seconds":150.0,"ratio":0.5,"staminaCost":14.4,"timerLw":300.0,"timerHw":660.0,"curve":0.0,)"
         R"("legacy":false})"},
        {"tws=10", "/combined/tackAndSailChange/staminaCost", "43.2"},
        {"tws=10&options=m", "/combined/tackAndSailChange/staminaCost", "37.44"},
        {"tws=10&stamina=0", "/penalties/tack/seconds", "600.0"},
        {"tws=10&stamina=0", "/stamina", "0.0"},
        {"tws=30", "/penalties/tack/curve", "1.0"},
        {"tws=30", "/penalties/tack/seconds", "330.0"},
        {"tws=5", "/penalties/tack/curve", "0.0"},
        {"tws=10&options=j", "/penalties/tack/staminaCost", "12.0"},
        {"tws=10&options=w", "/penalties/tack/ratio", "0.7"},
        {"tws=10&options=w", "/penalties/tack/seconds", "150.0"},
        {"tws=10&twa=-190", "/point/twa", "170.0"},
        {"tws=10&twa=190", "/point/twa", "170.0"},
        {"tws=10&twa=-30", "/point/twa", "30.0"},
        {"tws=10&twa=540", "/point/twa", "180.0"},
        {"tws=10&twa=360", "/point/twa", "0.0"},
        {"tws=10&twa=90&options=w", "/point/sails", "{\"jib\":"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.query + " " + c.json_pointer);
        const ordered_json answer = imoca_speed(c.query);
        const ordered_json::json_pointer pointer(c.json_pointer);
        // operator[] on a const value cannot add a missing member, so the pointer has to be known
        // to resolve before the lookup below.
        ASSERT_TRUE(answer.contains(pointer));
        const std::string written = answer[pointer].dump();
        // Only as many characters as want holds are compared, which lets the sails row give just
        // the start of a long object.
        EXPECT_EQ(written.substr(0, c.want.size()), c.want);
    }
}

TEST(BoatSpeed, FurlerScalesOnlyTheSailChange) {
    const ordered_json plain = imoca_speed("tws=10");
    const ordered_json furled = imoca_speed("tws=10&options=m");
    // The whole tack is compared, timers and cost alike. The costs in the table above show the
    // same split: 14.4 for the tack plus 28.8 for the sail change is 43.2, and with the furler
    // 14.4 + 28.8 * 0.8 = 37.44.
    EXPECT_EQ(furled["penalties"]["tack"], plain["penalties"]["tack"]);
    EXPECT_NEAR(furled["penalties"]["sailChange"]["staminaCost"].get<double>(),
                plain["penalties"]["sailChange"]["staminaCost"].get<double>() * 0.8, 1e-3);
    EXPECT_NEAR(furled["penalties"]["sailChange"]["seconds"].get<double>(),
                plain["penalties"]["sailChange"]["seconds"].get<double>() * 0.8, 0.1);
}

TEST(BoatSpeed, PointWithAndWithoutAGivenSail) {
    const ordered_json best = imoca_speed("tws=15&twa=140&options=lhr");
    const ordered_json& point = best["point"];
    EXPECT_EQ(keys_of(point), (std::vector<std::string>{"twa", "speed", "unclamped", "clamped", "sail", "forced", "vmg",
                                                        "foilFactor", "sails", "autosail"}));
    // With no sail given the best one is taken, so the autosail has nothing to change: its current
    // and best sail are the same, and so are their speeds.
    EXPECT_EQ(point["forced"], false);
    EXPECT_EQ(point["autosail"]["sail"], point["autosail"]["best"]);
    EXPECT_EQ(point["autosail"]["currentSpeed"], point["autosail"]["bestSpeed"]);
    EXPECT_EQ(point["sail"]["id"], point["autosail"]["best"]);
    // Options l, h and r unlock the five sails after the first two; the last check of this test
    // asks without them and gets jib and spi alone.
    EXPECT_EQ(keys_of(point["sails"]),
              (std::vector<std::string>{"jib", "spi", "staysail", "lightJib", "code0", "heavyGnk", "lightGnk"}));

    // The Jib at an angle where another sail is faster: the Jib's speed, and the autosail's view of it.
    const int best_id = point["sail"]["id"];
    // Were the Jib the best sail here, forcing it would change nothing and the checks below would
    // prove nothing.
    ASSERT_NE(best_id, 1);
    const ordered_json jib = imoca_speed("tws=15&twa=140&options=lhr&sail=jib");
    EXPECT_EQ(jib["point"]["forced"], true);
    EXPECT_EQ(jib["point"]["sail"]["id"], 1);
    // Forcing a sail must not alter its speed, so the value listed for the Jib in the first answer
    // is the reference.
    EXPECT_EQ(jib["point"]["speed"], point["sails"]["jib"]);
    EXPECT_EQ(jib["point"]["autosail"]["best"], best_id);
    EXPECT_EQ(jib["point"]["autosail"]["currentSpeed"], point["sails"]["jib"]);
    // Whether the autosail would switch is left open here; the answer's own flag is read, and the
    // sail has to agree with it.
    const bool changed = jib["point"]["autosail"]["changed"];
    EXPECT_EQ(jib["point"]["autosail"]["sail"], changed ? best_id : 1);

    EXPECT_EQ(keys_of(imoca_speed("tws=15&twa=140")["point"]["sails"]), (std::vector<std::string>{"jib", "spi"}));
}

TEST(BoatSpeed, ClampOffNeverCuts) {
    // The small polar's Spi makes 10 kt at 120 degrees in 20 kt, above its cap of 9.
    test_support::TempDir dir;
    const boat::Rules rules = testing_support::small_rules(dir.path());
    const ordered_json capped = parsed(get_boat_speed(rules, "capped", "tws=20&twa=120"));
    const ordered_json free = parsed(get_boat_speed(rules, "capped", "tws=20&twa=120&clamp=0"));
    EXPECT_EQ(capped["maxSpeed"].dump(), "9.0");
    EXPECT_EQ(capped["point"]["clamped"], true);
    EXPECT_EQ(capped["point"]["speed"].dump(), "9.0");
    // The polar's own speed is kept beside the cut one, so the answer shows what the cap took:
    // 10.0 against 9.0.
    EXPECT_EQ(capped["point"]["unclamped"].dump(), "10.0");
    EXPECT_EQ(capped["top"]["speed"].dump(), "9.0");
    EXPECT_EQ(free["top"]["speed"].dump(), "10.0");
    EXPECT_EQ(free["point"]["clamped"], false);
    EXPECT_EQ(free["top"]["clamped"], false);
    EXPECT_EQ(free["point"]["speed"].dump(), "10.0");
    EXPECT_EQ(free["point"]["unclamped"].dump(), "10.0");
    // With no maxSpeed there is nothing to cut to, so clamped stays false although the query does
    // not turn the clamp off.
    const ordered_json uncapped = parsed(get_boat_speed(rules, "uncapped", "tws=20&twa=120"));
    EXPECT_TRUE(uncapped["maxSpeed"].is_null());
    EXPECT_EQ(uncapped["point"]["clamped"], false);
}

TEST(BoatSpeed, LegacyBoatsFlatTimers) {
    test_support::TempDir dir;
    const boat::Rules rules = testing_support::small_rules(dir.path());
    // Two queries far apart in wind and stamina must give the same tack text, as neither moves a
    // flat timer. The searched pieces leave out the stamina cost, which is not checked here.
    for (const char* q : {"tws=5", "tws=25&stamina=0&options=m"}) {
        SCOPED_TRACE(q);
        const auto answer = get_boat_speed(rules, "legacy", q);
        ASSERT_TRUE(answer.has_value());
        EXPECT_NE(answer->find(R"("tack":{"seconds":240.0,"ratio":0.45,"staminaCost":)"), std::string::npos);
        EXPECT_NE(answer->find(R"("timerLw":240.0,"timerHw":240.0,"curve":0.0,"legacy":true})"), std::string::npos);
        // A combined manoeuvre lasts twice the flat timer, 2 * 240 = 480, even with option m in
        // the second query.
        EXPECT_NE(answer->find(R"("tackAndSailChange":{"seconds":480.0,"ratio":0.45,)"), std::string::npos);
    }
    // For a legacy boat option w changes the timer as well as the ratio, 150 s for 240 s, unlike
    // the IMOCA above.
    const auto pro = get_boat_speed(rules, "legacy", "tws=12&options=w");
    ASSERT_TRUE(pro.has_value());
    EXPECT_NE(pro->find(R"("tack":{"seconds":150.0,"ratio":0.65,)"), std::string::npos);
    EXPECT_NE(pro->find(R"("tackAndSailChange":{"seconds":300.0,"ratio":0.65,)"), std::string::npos);
}

TEST(BoatSpeed, RefusalsInCheckOrder) {
    struct Case {
        std::string id;
        std::string query;
        http::ApiError want;
    };
    // Several rows hold more than one fault, to pin which check comes first: a repeated field,
    // then the boat, tws, twa, options, clamp, sail and stamina. A bad clamp is quoted in lower
    // case, a bad sail as it was given. The last row repeats a field the query does not know,
    // which is no error.
    const Case table[] = {
        {"nope", "tws=10&tws=12", http::bad_request("Failed to deserialize query string: duplicate field `tws`")},
        {"nope", "tws=abc", http::not_found(R"(no boat "nope" in the rules (GET /api/boats lists them))")},
        {"imoca", "", http::bad_request("tws is required (true wind speed, knots)")},
        {"imoca", "tws=-2.5&twa=abc", http::bad_request("bad tws -2.5: knots, 0 or more")},
        {"imoca", "tws=10&twa=abc&options=x,y", http::bad_request(R"(bad twa "abc": a number)")},
        {"imoca", "tws=10&options=light,sails&clamp=maybe",
         http::bad_request("unknown option sails: use light, heavy, reach, foil, hull, winch, furler, jacket, lounge, "
                           "autosail or the code lhrfpwmjca")},
        {"imoca", "tws=10&clamp=MAYBE&sail=Auto", http::bad_request(R"(bad clamp "maybe": use 0 or 1)")},
        {"imoca", "tws=10&sail=Auto&stamina=101",
         http::bad_request(R"(unknown sail "Auto": use an id 1 to 7 or a name (Jib, Spi, Staysail, LightJib, Code0, )"
                           R"(HeavyGnk, LightGnk))")},
        {"imoca", "tws=10&stamina=100.5", http::bad_request("bad stamina 100.5: percent, 0 to 100")},
        {"imoca", "tws=10&speed=3&speed=4", http::ApiError{}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.id + "?" + c.query);
        const auto answer = get_boat_speed(packaged_rules(), c.id, c.query);
        // An ApiError with no message stands for a query that must be answered.
        if (c.want.message.empty()) {
            EXPECT_TRUE(answer.has_value());
        } else {
            // For an unexpected answer error_of gives status 200 and no message, so the comparison
            // fails instead of reading an error that is not there.
            EXPECT_EQ(testing_support::error_of(answer), c.want);
        }
    }
}

}  // namespace
}  // namespace mrv::api
