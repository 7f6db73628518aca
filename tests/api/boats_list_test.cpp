/*
 * Checks the two answers about boats: get_boats, which lists the game rules, options, sails and a
 * summary of each boat, and get_boat, which gives one boat's summary followed by its polar file
 * and values derived from it. The tests parse the text to check structure and search it raw where
 * the written form of a number must survive. For the polar they read the file from disk again,
 * strip its white space and look for the result inside the answer. An unknown id is a refusal of
 * get_boat alone.
 */
#include "api/boats/boats_list.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/text_forms.hpp"
#include "boats_fixture.hpp"

namespace mrv::api {
namespace {

using nlohmann::ordered_json;
using testing_support::keys_of;
using testing_support::packaged_rules;
using testing_support::parsed;

// The list and the detail share these keys in this order, and the detail adds its own two at the
// end, so a new summary key is entered here once for both. Keys whose value may be null belong
// here too, because they are written even then.
const std::vector<std::string> kSummaryKeys = {"id",
                                               "name",
                                               "class",
                                               "hull",
                                               "polarId",
                                               "format",
                                               "legacy",
                                               "status",
                                               "staminaCoefficient",
                                               "staminaCoefficientKnown",
                                               "staminaCoefficientSource",
                                               "captured",
                                               "file",
                                               "note",
                                               "maxSpeed",
                                               "rawMax",
                                               "axes",
                                               "autoSailChangeTolerance",
                                               "badSailTolerance",
                                               "foil",
                                               "penaltyRatio",
                                               "legacyTimers"};

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string
// without a failure here; the parse or search done with it then fails.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text without the white space between tokens.
std::string without_blanks(std::string_view text) {
    std::string out;
    // White space is dropped only outside strings, where JSON gives it no meaning; inside one it
    // is part of the value, as in "Code 0".
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            out += c;
            // The character after a backslash is copied without being looked at, so an escaped
            // quote does not end the string. This counts on a character following each backslash,
            // as in valid JSON.
            if (c == '\\') {
                out += text[++i];
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
            out += c;
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            out += c;
        }
    }
    return out;
}

TEST(BoatsList, PackagedRules) {
    const std::string text = get_boats(packaged_rules());
    const ordered_json list = ordered_json::parse(text);
    EXPECT_EQ(keys_of(list), (std::vector<std::string>{"gameRules", "options", "sails", "boats"}));
    EXPECT_EQ(list["gameRules"], "vr-v2");
    // The codes in list order spell lhrfpwmjca, the same order as in the messages about unknown
    // options: winch is at index 5, furler at 6 and autosail at 9.
    ASSERT_EQ(list["options"].size(), 10u);
    EXPECT_EQ(list["options"][0].dump(), R"({"name":"light","code":"l"})");
    EXPECT_EQ(list["options"][5].dump(), R"({"name":"winch","code":"w"})");
    EXPECT_EQ(list["options"][6]["code"], "m");
    EXPECT_EQ(list["options"][9].dump(), R"({"name":"autosail","code":"a"})");
    // Sail ids start at 1, so id 5 is at index 4. requires names the option that unlocks a sail
    // and is null for one that needs none.
    ASSERT_EQ(list["sails"].size(), 7u);
    EXPECT_EQ(list["sails"][4].dump(),
              R"({"id":5,"name":"Code0","key":"code0","short":"C0","label":"Code 0","requires":"reach"})");
    EXPECT_EQ(list["sails"][0].dump(),
              R"({"id":1,"name":"Jib","key":"jib","short":"J","label":"Jib","requires":null})");
    EXPECT_EQ(list["sails"][1]["short"], "S");
    EXPECT_EQ(list["sails"][2]["requires"], "heavy");
    EXPECT_EQ(list["sails"][6]["requires"], "light");

    const auto& boats = list["boats"];
    // A boat added to the packaged index changes this number, and one placed before position 12
    // also moves the ids checked further down.
    ASSERT_EQ(boats.size(), 16u);
    const auto& index = packaged_rules().index.boats;
    for (std::size_t i = 0; i < boats.size(); ++i) {
        SCOPED_TRACE(index[i].id);
        EXPECT_EQ(boats[i]["id"], index[i].id);
        EXPECT_EQ(keys_of(boats[i]), kSummaryKeys);
    }
    // The list's order is the index's, which is not the ids' order.
    EXPECT_EQ(boats[12]["id"], "ultim_crew");
    EXPECT_EQ(boats[13]["id"], "ultim_solo");
    EXPECT_EQ(boats[14]["id"], "ultim_bp_xi");

    // The IMOCA's summary, in its written form.
    const auto imoca = text.find(R"({"id":"imoca",)");
    // substr throws when it starts at npos, so a missing boat has to stop the test here.
    ASSERT_NE(imoca, std::string::npos);
    const std::string summary = text.substr(imoca, text.find("}}", text.find("legacyTimers", imoca)) - imoca);
    // The source polarId says that the coefficient 1.2 was found by the boat's polar id, 4; a boat
    // that no table knows gets "assumed", as the next test shows. The id is written as an integer,
    // the measures with a decimal point.
    EXPECT_NE(summary.find(R"("polarId":4,"format":"current","legacy":false,"status":"current",)"
                           R"("staminaCoefficient":1.2,"staminaCoefficientKnown":true,)"
                           R"("staminaCoefficientSource":"polarId","captured":"2026-04-29",)"
                           R"("file":"boats/imoca.json","note":null,"maxSpeed":27.01,)"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find(R"("autoSailChangeTolerance":1.014,"badSailTolerance":1.02,)"
                           R"("foil":{"ratio":1.084,"twaMin":70.0,"twaMax":140.0,"twaMerge":10.0,"twsMin":16.0,)"
                           R"("twsMax":35.0,"twsMerge":5.0},"penaltyRatio":{"std":0.5,"pro":0.7},)"
                           R"("legacyTimers":null)"),
              std::string::npos)
        << summary;
}

TEST(BoatsList, BoatsTheSummaryTreatsApart) {
    test_support::TempDir dir;
    const boat::Rules rules = testing_support::small_rules(dir.path());
    const ordered_json list = ordered_json::parse(get_boats(rules));
    ASSERT_EQ(list["boats"].size(), 3u);
    // The positions are those in which small_rules enters its three boats in the index.
    const auto& capped = list["boats"][0];
    const auto& uncapped = list["boats"][1];
    const auto& legacy = list["boats"][2];

    EXPECT_EQ(capped["captured"], "2024-07-02");
    EXPECT_EQ(capped["note"], "a note");
    EXPECT_EQ(capped["maxSpeed"].dump(), "9.0");
    // The summary gives only the lengths of the axes, 5 angles and 3 winds; the values are in the
    // detail under derived.
    EXPECT_EQ(capped["axes"].dump(), R"({"twa":5,"tws":3})");
    EXPECT_EQ(capped["legacyTimers"], nullptr);

    EXPECT_EQ(keys_of(uncapped), kSummaryKeys);
    // contains tells a key that holds null from one that is missing, and it comes first because a
    // const value may not be indexed by a key it lacks.
    EXPECT_TRUE(uncapped.contains("captured") && uncapped["captured"].is_null());
    EXPECT_TRUE(uncapped.contains("note") && uncapped["note"].is_null());
    EXPECT_TRUE(uncapped["maxSpeed"].is_null());
    // Polar id 99 is in no table, so the boat is still given a coefficient, marked as assumed and
    // not known.
    EXPECT_EQ(uncapped["staminaCoefficientSource"], "assumed");
    EXPECT_EQ(uncapped["staminaCoefficientKnown"], false);

    EXPECT_EQ(legacy["legacy"], true);
    EXPECT_EQ(legacy["format"], "legacy");
    // Flat timers in seconds, one each for std and pro; a boat in the current format has null
    // here.
    EXPECT_EQ(legacy["legacyTimers"].dump(), R"({"std":240.0,"pro":150.0})");
    EXPECT_EQ(legacy["penaltyRatio"].dump(), R"({"std":0.45,"pro":0.65})");
}

TEST(BoatDetail, PackagedImoca) {
    const auto answer = get_boat(packaged_rules(), "imoca");
    ASSERT_TRUE(answer.has_value());
    const ordered_json detail = ordered_json::parse(*answer);
    std::vector<std::string> keys = kSummaryKeys;
    keys.emplace_back("polar");
    keys.emplace_back("derived");
    EXPECT_EQ(keys_of(detail), keys);

    const ordered_json& derived = detail["derived"];
    EXPECT_EQ(keys_of(derived),
              (std::vector<std::string>{"format", "legacy", "axes", "sails", "sailsByOption", "constants", "winch"}));
    // The groups hold sail ids under the option that unlocks them, so 5, the Code0, is under
    // reach. base is what a boat carries with no option.
    EXPECT_EQ(derived["sailsByOption"].dump(), R"({"base":[1,2],"light":[4,7],"heavy":[3,6],"reach":[5]})");
    // Std and pro share the timers 300 and 660 and differ only in the ratio, which is why option w
    // leaves the IMOCA's tack seconds as they are.
    EXPECT_EQ(derived["winch"]["tack"].dump(),
              R"({"std":{"lw":300.0,"hw":660.0,"ratio":0.5},"pro":{"lw":300.0,"hw":660.0,"ratio":0.7},)"
              R"("legacy":false})");
    EXPECT_EQ(keys_of(derived["winch"]), (std::vector<std::string>{"tack", "gybe", "sailChange"}));
    EXPECT_EQ(keys_of(derived["constants"]),
              (std::vector<std::string>{"globalSpeedRatio", "iceSpeedRatio", "autoSailChangeTolerance",
                                        "badSailTolerance", "maxSpeed", "rawMax", "foil", "hullRatio", "lws", "hws",
                                        "staminaCoefficient", "staminaCoefficientKnown"}));
    EXPECT_NE(answer->find(R"("constants":{"globalSpeedRatio":1.0,"iceSpeedRatio":0.3,)"), std::string::npos);
    // 10 and 30 are also the winds at which the speed tests find the penalty curve at 0 and at 1.
    EXPECT_NE(answer->find(R"("hullRatio":1.003,"lws":10.0,"hws":30.0,"staminaCoefficient":1.2,)"), std::string::npos);
    // The summary holds a count and derived the values, so a length is compared with a number.
    EXPECT_EQ(derived["axes"]["twa"].size(), detail["axes"]["twa"].get<std::size_t>());
    EXPECT_EQ(derived["axes"]["tws"].size(), detail["axes"]["tws"].get<std::size_t>());

    // The polar file as read: the same document, and written token for token as the file has it.
    const std::string file = read_text(std::filesystem::path(MRV_SOURCE_DIR) / "rules" / "boats" / "imoca.json");
    // Parsed documents compare equal whether a number was written 1 or 1.0, so the text is
    // searched as well.
    EXPECT_EQ(detail["polar"], ordered_json::parse(file));
    const std::string compact = without_blanks(file);
    // The keys on either side anchor the match: the file's text has to be the whole value, with
    // nothing before or after it.
    EXPECT_NE(answer->find(R"("polar":)" + compact + R"(,"derived":)"), std::string::npos);
    // Without a number such as 1.0 in the file, the search above would not show that decimals are
    // kept.
    EXPECT_NE(compact.find("1.0"), std::string::npos);
}

TEST(BoatDetail, NumbersTheFileWroteKeepTheirForm) {
    test_support::TempDir dir;
    const boat::Rules rules = testing_support::small_rules(dir.path());
    const std::filesystem::path path = dir.path() / "boats" / "capped.json";
    std::string file = read_text(path);
    const auto answer = get_boat(rules, "capped");
    ASSERT_TRUE(answer.has_value());
    // The file on disk was written by the fixture with white space between its tokens, so it is
    // stripped before the search.
    EXPECT_NE(answer->find(R"("polar":)" + without_blanks(file) + R"(,"derived":)"), std::string::npos);
    // Integers stay integers and whole decimals keep their point: 4 does not turn into 4.0, nor
    // 1.0 into 1.
    EXPECT_NE(answer->find(R"("polarId":4,"updated")"), std::string::npos);
    EXPECT_NE(answer->find(R"("speedRatio":1.0,)"), std::string::npos);

    const ordered_json legacy = parsed(get_boat(rules, "legacy"));
    EXPECT_EQ(legacy["derived"]["legacy"], true);
    // The flat timer fills both lw and hw, so legacy and current boats have the same shape and are
    // told apart by the legacy flag.
    EXPECT_EQ(legacy["derived"]["winch"]["tack"].dump(),
              R"({"std":{"lw":240.0,"hw":240.0,"ratio":0.45},"pro":{"lw":150.0,"hw":150.0,"ratio":0.65},)"
              R"("legacy":true})");
    const ordered_json uncapped = parsed(get_boat(rules, "uncapped"));
    EXPECT_TRUE(uncapped["derived"]["constants"]["maxSpeed"].is_null());
    EXPECT_EQ(uncapped["derived"]["constants"]["staminaCoefficientKnown"], false);
    EXPECT_EQ(uncapped["derived"]["axes"].dump(), R"({"twa":[0.0,60.0,90.0,120.0,180.0],"tws":[0.0,10.0,20.0]})");
}

TEST(BoatDetail, UnknownIds) {
    // Ids are matched exactly: another case, a trailing blank and an empty id are each unknown.
    for (std::string_view id : {"nope", "IMOCA", "imoca ", ""}) {
        SCOPED_TRACE(id);
        const auto answer = get_boat(packaged_rules(), id);
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error().status, 404);
        // The quotes around the id make the trailing blank and the empty id visible in the
        // message.
        EXPECT_EQ(answer.error().message,
                  "no boat " + quoted_literal(id) + " in the rules (GET /api/boats lists them)");
    }
}

}  // namespace
}  // namespace mrv::api
