/*
 * Runs get_boat_table and checks the grid it answers: a row for each twa and in it a cell for each
 * tws, with speeds and sails in two arrays of the same shape. Steps and limits go in through the
 * query string, and table_axis is also called directly for a step that does not divide its range.
 * The packaged rules serve the default grid and the refusals, while small rules in a temporary
 * folder serve the cells whose speeds are known beforehand.
 */
#include "api/boats/boat_table.hpp"

#include <gtest/gtest.h>

#include "boats_fixture.hpp"

namespace mrv::api {
namespace {

using nlohmann::ordered_json;
using testing_support::keys_of;
using testing_support::packaged_rules;
using testing_support::parsed;

TEST(BoatTable, DefaultGrid) {
    const auto answer = get_boat_table(packaged_rules(), "imoca", "");
    ASSERT_TRUE(answer.has_value());
    const ordered_json table = ordered_json::parse(*answer);
    EXPECT_EQ(keys_of(table), (std::vector<std::string>{"id", "name", "legacy", "options", "optionsCode", "clamp",
                                                        "maxSpeed", "twa", "tws", "speed", "sail", "max"}));
    // Both ends belong to an axis: 180 / 5 + 1 = 37 angles and 40 / 1 + 1 = 41 winds.
    EXPECT_EQ(table["twa"].size(), 37u);
    EXPECT_EQ(table["tws"].size(), 41u);
    EXPECT_NE(answer->find(R"("twa":[0.0,5.0,10.0,)"), std::string::npos);
    EXPECT_NE(answer->find(R"("tws":[0.0,1.0,2.0,)"), std::string::npos);
    EXPECT_EQ(table["twa"][36].dump(), "180.0");
    EXPECT_EQ(table["tws"][40].dump(), "40.0");
    // The sizes are asserted because the loops below index the rows and cells by these fixed
    // counts.
    ASSERT_EQ(table["speed"].size(), 37u);
    ASSERT_EQ(table["sail"].size(), 37u);
    // The maximum is found again from the cells and must match exactly, so max has to agree with
    // the numbers as written.
    double max = 0;
    for (std::size_t i = 0; i < 37; ++i) {
        ASSERT_EQ(table["speed"][i].size(), 41u);
        ASSERT_EQ(table["sail"][i].size(), 41u);
        for (std::size_t j = 0; j < 41; ++j) {
            const double v = table["speed"][i][j];
            // 27.01 is this boat's maxSpeed, which no cell may pass while the clamp is on.
            EXPECT_LE(v, 27.01);
            max = std::max(max, v);
        }
    }
    EXPECT_EQ(table["max"].get<double>(), max);
    EXPECT_LE(table["max"].get<double>(), 27.01);
    // Head to wind nothing moves: the Jib at 0.
    EXPECT_EQ(table["speed"][0][10].dump(), "0.0");
    EXPECT_EQ(table["sail"][0][10], 1);
    EXPECT_EQ(table["options"], "");
    EXPECT_EQ(table["clamp"], true);
}

TEST(BoatTable, Axes) {
    struct Case {
        std::string query;
        std::string key;
        std::string want;
    };
    // An axis starts at 0 and stops at the last step within its end, so twsMax=1 with a step of 10
    // leaves 0 alone. A field with an empty value takes its default, yet it counts as given, so
    // repeating it is refused. An empty key marks that refusal; an empty want checks only for the
    // default 37 angles.
    const Case table[] = {
        {"twaStep=45", "twa", "[0.0,45.0,90.0,135.0,180.0]"},
        {"twaStep=45&twaStep=", "", ""},
        {"twsStep=10&twsMax=70", "tws", "[0.0,10.0,20.0,30.0,40.0,50.0,60.0,70.0]"},
        {"twsMax=1&twsStep=10", "tws", "[0.0]"},
        {"twaStep=", "twa", ""},
        {"twsMax=2.5&twsStep=0.25", "tws", "[0.0,0.25,0.5,0.75,1.0,1.25,1.5,1.75,2.0,2.25,2.5]"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.query);
        const auto answer = get_boat_table(packaged_rules(), "imoca", c.query);
        // Settled before parsed is called, which would record a failure for a refusal.
        if (c.key.empty()) {
            EXPECT_FALSE(answer.has_value());
            continue;
        }
        const ordered_json got = parsed(answer);
        if (c.want.empty()) {
            EXPECT_EQ(got[c.key].size(), 37u);
        } else {
            EXPECT_EQ(got[c.key].dump(), c.want);
        }
    }
    // 7 does not divide 180: the values run from 0 to 175, 175 / 7 + 1 = 26 of them, and 182 would
    // pass the end. An end slightly above 180 leaves room for 180 itself with steps that do divide
    // it.
    const std::vector<float> seven = table_axis(7.0f, 180.001f);
    EXPECT_EQ(seven.size(), 26u);
    EXPECT_EQ(seven.back(), 175.0f);
    EXPECT_EQ(parsed(get_boat_table(packaged_rules(), "imoca", "twaStep=0.5"))["twa"].size(), 361u);
}

TEST(BoatTable, Refusals) {
    const std::string range = "twaStep must be 0.5 to 45°, twsStep 0.25 to 10 kt, twsMax 1 to 70 kt";
    // The cell limit is separate from the ranges: 0.5 and 0.25 are both allowed steps, but 361 *
    // 281 = 101441 cells are too many. The texts are all read before a range is checked, so
    // twsStep=x is reported and not twaStep=0.1, and clamp is read before twaStep. inf is refused
    // as no number and never reaches the range check.
    const std::pair<std::string, http::ApiError> table[] = {
        {"twaStep=5&twaStep=10", http::bad_request("Failed to deserialize query string: duplicate field `twaStep`")},
        {"twaStep=0.5&twsStep=0.25&twsMax=70",
         http::bad_request("361 × 281 cells is more than 20000: use larger steps")},
        {"twaStep=0.4", http::bad_request(range)},
        {"twsStep=12", http::bad_request(range)},
        {"twsMax=0.5", http::bad_request(range)},
        {"twsMax=71", http::bad_request(range)},
        {"twaStep=abc", http::bad_request(R"(bad twaStep "abc": a number)")},
        {"twaStep=abc&clamp=maybe", http::bad_request(R"(bad clamp "maybe": use 0 or 1)")},
        {"twsStep=x&twaStep=0.1", http::bad_request(R"(bad twsStep "x": a number)")},
        {"twsMax=inf", http::bad_request(R"(bad twsMax "inf": a number)")},
        {"clamp=yes&options=q",
         http::bad_request("unknown option q: use light, heavy, reach, foil, hull, winch, furler, "
                           "jacket, lounge, autosail or the code lhrfpwmjca")},
    };
    for (const auto& [q, want] : table) {
        SCOPED_TRACE(q);
        EXPECT_EQ(testing_support::error_of(get_boat_table(packaged_rules(), "imoca", q)), want);
    }
    // Ids are case sensitive, and the unknown boat is reported ahead of the step that is out of
    // range.
    EXPECT_EQ(get_boat_table(packaged_rules(), "Imoca", "twaStep=0.1").error().status, 404);
    // The finest wind step is fine with few angles: 5 * 281 = 1405 cells.
    EXPECT_TRUE(get_boat_table(packaged_rules(), "imoca", "twaStep=45&twsStep=0.25&twsMax=70").has_value());
}

TEST(BoatTable, ClampAndOptions) {
    const ordered_json lhr = parsed(get_boat_table(packaged_rules(), "imoca", "options=lhr"));
    EXPECT_EQ(lhr["options"], "light,heavy,reach");
    EXPECT_EQ(lhr["optionsCode"], "lhr");

    test_support::TempDir dir;
    const boat::Rules rules = testing_support::small_rules(dir.path());
    // This makes 7 rows of 3 cells, and index [4][2] below is 4 * 30 = 120 degrees and 2 * 10 = 20
    // kt.
    const std::string grid = "twaStep=30&twsStep=10&twsMax=20";
    const ordered_json capped = parsed(get_boat_table(rules, "capped", grid));
    // The clamp takes the word off as well as the 0 used in the speed tests.
    const ordered_json free = parsed(get_boat_table(rules, "capped", grid + "&clamp=off"));
    EXPECT_EQ(capped["max"].dump(), "9.0");
    EXPECT_EQ(free["max"].dump(), "10.0");
    EXPECT_EQ(free["clamp"], false);
    for (const auto& row : capped["speed"]) {
        for (const auto& cell : row) EXPECT_LE(cell.get<double>(), 9.0);
    }
    // 120 degrees in 20 kt: the Spi's 10 kt, cut to 9 unless the clamp is off.
    EXPECT_EQ(capped["speed"][4][2].dump(), "9.0");
    EXPECT_EQ(free["speed"][4][2].dump(), "10.0");
    EXPECT_EQ(capped["sail"][4][2], 2);
    // Head to wind nothing moves: the Jib at 0.
    EXPECT_EQ(capped["speed"][0].dump(), "[0.0,0.0,0.0]");
    EXPECT_EQ(capped["sail"][0].dump(), "[1,1,1]");

    const ordered_json uncapped = parsed(get_boat_table(rules, "uncapped", grid));
    EXPECT_TRUE(uncapped["maxSpeed"].is_null());
    EXPECT_EQ(uncapped["max"].dump(), "10.0");
}

}  // namespace
}  // namespace mrv::api
