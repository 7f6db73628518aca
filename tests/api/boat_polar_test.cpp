/*
 * Pins the polar answer of one boat at one wind speed, over the whole degrees 0 to 180, so a
 * step's index is also its angle. get_boat_polar takes the rules, the boat id and the raw query;
 * the tests parse its JSON and check its parts against each other, such as the envelope against
 * the sails it is taken from. ranges_json and active_ranges, which write runs of steps, are also
 * called directly. The imoca cases use the packaged rules, and small rule sets made in a temporary
 * directory serve the cases that need a given cap or table.
 */
#include "api/boats/boat_polar.hpp"

#include <gtest/gtest.h>

#include "boats_fixture.hpp"

namespace mrv::api {
namespace {

using nlohmann::ordered_json;
using testing_support::keys_of;
using testing_support::packaged_rules;
using testing_support::parsed;

ordered_json imoca_polar(std::string_view q) { return parsed(get_boat_polar(packaged_rules(), "imoca", q)); }

std::vector<int> sail_ids(const ordered_json& polar) {
    std::vector<int> ids;
    for (const auto& s : polar["sails"]) ids.push_back(s["id"]);
    return ids;
}

TEST(BoatPolar, AnswerShape) {
    const ordered_json polar = imoca_polar("tws=10");
    // ordered_json keeps keys in the order they were written, so this pins their order as well as
    // their names.
    EXPECT_EQ(keys_of(polar),
              (std::vector<std::string>{"id", "name", "legacy", "tws", "options", "optionsCode", "clamp", "maxSpeed",
                                        "sails", "envelope", "top", "bestVmg", "foil", "currentSail", "hysteresis",
                                        "autoSailChangeTolerance", "badSailTolerance"}));
    // Without options, only the sails that need none are listed.
    EXPECT_EQ(sail_ids(polar), (std::vector<int>{1, 2}));
    EXPECT_EQ(keys_of(polar["sails"][0]),
              (std::vector<std::string>{"id", "name", "key", "short", "label", "requires", "speeds", "keep", "bad"}));
    EXPECT_TRUE(polar["currentSail"].is_null());
    EXPECT_TRUE(polar["hysteresis"].is_null());
    EXPECT_TRUE(polar["foil"].is_null());
    EXPECT_EQ(polar["envelope"]["speeds"].size(), 181u);
    EXPECT_EQ(polar["envelope"]["sails"].size(), 181u);
    EXPECT_EQ(polar["envelope"]["clamped"].size(), 181u);
    EXPECT_EQ(polar["sails"][1]["speeds"].size(), 181u);
    // Comparing the dumped text catches a float widened straight to double, which would show a
    // long run of digits instead of 1.014.
    EXPECT_EQ(polar["autoSailChangeTolerance"].dump(), "1.014");
    EXPECT_EQ(polar["badSailTolerance"].dump(), "1.02");
    EXPECT_EQ(polar["maxSpeed"].dump(), "27.01");
    // At 0 degrees no sail moves: the Jib at 0 and no range holds the step.
    EXPECT_EQ(polar["envelope"]["speeds"][0].dump(), "0.0");
    EXPECT_EQ(polar["envelope"]["sails"][0], 1);
    for (const auto& s : polar["sails"]) {
        for (const auto& range : s["keep"]) EXPECT_GT(range[0].get<int>(), 0);
        for (const auto& range : s["bad"]) EXPECT_GT(range[0].get<int>(), 0);
    }
    // The envelope is the best sail's speed at every step.
    for (std::size_t step = 1; step < 181; ++step) {
        const int sail = polar["envelope"]["sails"][step];
        // Sail ids start at 1 and only sails 1 and 2 are listed here, so id - 1 is the index. With
        // a gap in the ids, as in the list 1, 2, 5, it would not be.
        const auto& speeds = polar["sails"][static_cast<std::size_t>(sail - 1)]["speeds"];
        EXPECT_EQ(polar["envelope"]["speeds"][step], speeds[step]) << step;
    }
}

TEST(BoatPolar, OptionsAndCurrentSail) {
    EXPECT_EQ(sail_ids(imoca_polar("tws=10&options=lhr")), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    const ordered_json code0 = imoca_polar("tws=10&sail=Code0&options=r");
    EXPECT_EQ(code0["currentSail"], 5);
    EXPECT_EQ(sail_ids(code0), (std::vector<int>{1, 2, 5}));
    // Index 2 is the Code 0, third in the list 1, 2, 5. The hysteresis repeats the keep ranges of
    // the current sail.
    EXPECT_EQ(code0["hysteresis"], code0["sails"][2]["keep"]);
    EXPECT_EQ(code0["optionsCode"], "r");
    EXPECT_EQ(code0["options"], "reach");

    const ordered_json foils = imoca_polar("tws=20&options=foil");
    ASSERT_TRUE(foils["foil"].is_object());
    EXPECT_EQ(keys_of(foils["foil"]), (std::vector<std::string>{"active", "ratio", "twaMin", "twaMax", "twaMerge",
                                                                "twsMin", "twsMax", "twsMerge", "factor"}));
    EXPECT_EQ(foils["foil"]["active"], true);
    EXPECT_EQ(foils["foil"]["ratio"].dump(), "1.084");
    EXPECT_EQ(foils["foil"]["factor"].size(), 181u);
    EXPECT_EQ(foils["foil"]["factor"][100].dump(), "1.084");
    // The object depends on the option and its active flag on the wind: at 5 knots the object is
    // still there, with active false.
    EXPECT_EQ(imoca_polar("tws=5&options=foil")["foil"]["active"], false);
}

TEST(BoatPolar, ClampFlags) {
    test_support::TempDir dir;
    const boat::Rules rules = testing_support::small_rules(dir.path());
    const ordered_json capped = parsed(get_boat_polar(rules, "capped", "tws=20&options=all"));
    const ordered_json unclamped = parsed(get_boat_polar(rules, "capped", "tws=20&options=all&clamp=0"));
    // The cap is 9 knots. These two flags prove that the loop met steps where the cap matters; if
    // all speeds stayed below 9, the checks inside it would pass whether or not the clamp worked.
    bool any_cut = false;
    bool any_above = false;
    for (std::size_t step = 0; step < 181; ++step) {
        EXPECT_LE(capped["envelope"]["speeds"][step].get<double>(), 9.0) << step;
        any_cut = any_cut || capped["envelope"]["clamped"][step].get<bool>();
        EXPECT_EQ(unclamped["envelope"]["clamped"][step], false) << step;
        any_above = any_above || unclamped["envelope"]["speeds"][step].get<double>() > 9.0;
    }
    EXPECT_TRUE(any_cut);
    EXPECT_TRUE(any_above);
    EXPECT_EQ(capped["top"]["clamped"], true);
    EXPECT_EQ(capped["top"]["speed"].dump(), "9.0");
    EXPECT_EQ(unclamped["top"]["clamped"], false);
    EXPECT_GT(unclamped["top"]["speed"].get<double>(), 9.0);
}

TEST(BoatPolar, Ranges) {
    struct Case {
        std::vector<int> steps;
        std::string want;
    };
    // Ranges are pairs with both ends included, so the lone step 9 is [9,9]. A run that reaches
    // step 180 has no clear flag after it to end it and must still be written.
    const Case table[] = {
        {{3, 4, 5, 9, 180}, "[[3,5],[9,9],[180,180]]"},
        {{}, "[]"},
        {{0}, "[[0,0]]"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.want);
        bool flags[181] = {};
        for (int s : c.steps) flags[s] = true;
        JsonOut out;
        ranges_json(out, flags);
        EXPECT_EQ(out.take(), c.want);
    }
    bool all_but_zero[181];
    std::fill(std::begin(all_but_zero), std::end(all_but_zero), true);
    all_but_zero[0] = false;
    JsonOut out;
    ranges_json(out, all_but_zero);
    EXPECT_EQ(out.take(), "[[1,180]]");
    JsonOut none;
    // Having no current sail gives null, which differs from the [] of a sail without any range.
    active_ranges(none, std::nullopt, all_but_zero);
    EXPECT_EQ(none.take(), "null");
}

TEST(BoatPolar, SmallPolarWithoutCapAndWithoutWind) {
    test_support::TempDir dir;
    const boat::Rules rules = testing_support::small_rules(dir.path());
    const ordered_json polar = parsed(get_boat_polar(rules, "uncapped", "tws=0&options=lhr"));
    EXPECT_TRUE(polar["maxSpeed"].is_null());
    for (const auto& s : polar["sails"]) {
        EXPECT_EQ(s["keep"].dump(), "[]");
        EXPECT_EQ(s["bad"].dump(), "[]");
    }
    // Without wind no speed is above 0, so these answers show how ties are settled: the top falls
    // on the first angle and the first sail, and the best downwind angle on 180.
    EXPECT_EQ(polar["top"].dump(), R"({"twa":0.0,"speed":0.0,"sail":1,"clamped":false})");
    EXPECT_EQ(polar["bestVmg"].dump(), R"({"upwind":{"twa":0.0,"vmg":0.0,"speed":0.0,"sail":1},)"
                                       R"("downwind":{"twa":180.0,"vmg":0.0,"speed":0.0,"sail":1}})");
}

TEST(BoatPolar, NegativeTableSpeedsStayOutOfTheEnvelope) {
    // Both sails go slightly backwards at 60 degrees in 10 kt, so every angle below 60 has no
    // positive speed in 10 kt.
    boat::PolarFile polar = boat::testing_support::small_polar(4);
    polar.sails.jib[1][1] = -0.3;
    polar.sails.spi[1][1] = -0.2;
    test_support::TempDir dir;
    const boat::Rules rules = testing_support::one_boat_rules(dir.path(), polar);
    const ordered_json answer = parsed(get_boat_polar(rules, "one", "tws=10"));
    // At 30 degrees, halfway between 0 at 0 degrees and the -0.3 at 60, the Jib has -0.15, and the
    // Spi likewise -0.1. The envelope must not pick the less negative one: it stays at 0.0 with
    // sail 1.
    EXPECT_EQ(answer["sails"][0]["speeds"][30].dump(), "-0.15");
    EXPECT_EQ(answer["sails"][1]["speeds"][30].dump(), "-0.1");
    for (std::size_t step = 0; step <= 60; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(answer["envelope"]["speeds"][step].dump(), "0.0");
        EXPECT_EQ(answer["envelope"]["sails"][step], 1);
    }
    // From 61 degrees the Spi moves first; the Jib is kept only once it moves too.
    EXPECT_EQ(answer["envelope"]["sails"][61], 2);
    EXPECT_GT(answer["envelope"]["speeds"][61].get<double>(), 0);
    EXPECT_EQ(answer["sails"][1]["keep"][0][0], 61);
    EXPECT_GT(answer["sails"][0]["keep"][0][0].get<int>(), 61);
}

TEST(BoatPolar, RefusalsInCheckOrder) {
    // When a query has two faults, the check that runs first gives the answer. The rows show tws
    // checked before clamp, and clamp before the sail.
    const std::pair<std::string, http::ApiError> table[] = {
        {"tws=10&tws=12", http::bad_request("Failed to deserialize query string: duplicate field `tws`")},
        {"tws=10&sail=Code0", http::bad_request("the Code 0 needs the reach option")},
        {"tws=10&sail=Auto",
         http::bad_request(R"(unknown sail "Auto": use an id 1 to 7 or a name (Jib, Spi, Staysail, LightJib, Code0, )"
                           R"(HeavyGnk, LightGnk))")},
        {"tws=10&clamp=MAYBE&sail=Auto", http::bad_request(R"(bad clamp "maybe": use 0 or 1)")},
        {"tws=&clamp=MAYBE", http::bad_request("tws is required (true wind speed, knots)")},
        {"tws=1e39", http::bad_request(R"(bad tws "1e39": a number)")},
    };
    for (const auto& [q, want] : table) {
        SCOPED_TRACE(q);
        EXPECT_EQ(testing_support::error_of(get_boat_polar(packaged_rules(), "imoca", q)), want);
    }
}

}  // namespace
}  // namespace mrv::api
