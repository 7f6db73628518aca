/*
 * Checks how two JSON formats of game rules become one GameRules value, through
 * game_rules_from_json for a parsed document and read_game_rules for a file. Most tests take a
 * small valid document, kV2 or kV1, change it with changed() and compare either the resulting
 * fields or the whole error chain. The chain shows how far the work got: choosing the format by
 * its keys, reading the fields, then checking values and building tables. The file tests add the
 * context of each file step, and the last tests pin the values in the packaged rules.
 */
#include "boat/game_rules.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/json_reader.hpp"
#include "base/text_file.hpp"
#include "boat/game_rules_json.hpp"
#include "boat/rules_text.hpp"
#include "support/temp_dir.hpp"

namespace mrv::boat {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

using Points = std::vector<TablePoint>;

// Copies the points into a plain vector, so that a table can be compared with a list written in
// the test.
Points points_of(const PointTable& t) { return {t.points().begin(), t.points().end()}; }

// A small vr-v2 document that builds; each case changes one thing in it.
constexpr const char* kV2 = R"({
  "version": "vr-v2",
  "stamina": {
    "recovery": {"points": 1, "loWind": 0, "hiWind": 30, "loTime": 5, "hiTime": 15},
    "tiredness": [20, 50],
    "consumption": {"points": {"tack": 10, "gybe": 10, "sail": 20}, "winds": {"0": 1, "30": 2}, "boats": {"0": 1}},
    "impact": {"0": 2, "100": 0.5}
  },
  "curves": {"penalty": {"shape": "smootherstep"}, "recovery": {"shape": "smootherstep"}},
  "boatCoefficientByPolarId": {"values": {"4": 1.2}},
  "options": {"magicFurler": {"sailChangeTime": 0.8, "sailChangeCost": 0.9},
              "vrtexJacket": {"winds": {"0": 1}}, "comfortLounge": {"recoveryTime": 0.7}}
})";

// The wind points are written with 10 before 0 on purpose, since the built table must come out
// sorted. The multiplier line stands for a table: 2 at 0, and 2 - 0.015 * 100 = 0.5 at 100.
constexpr const char* kV1 = R"({
  "version": "vr-v1",
  "penaltyCurve": {"coefficients": [1, 0], "lws": 10, "hws": 30},
  "staminaMultiplier": {"slope": -0.015, "intercept": 2},
  "staminaCosts": {"tack": 10, "gybe": 11, "sailChange": 20},
  "windFactor": {"points": [[10, 1.2], [0, 1]]},
  "boatCoefficients": {"default": 1, "classes": {"Ultim": 1.5}},
  "recovery": {"minMinutesPerPoint": 5, "maxMinutesPerPoint": 15, "lws": 10, "hws": 30}
})";

// One change to a document: a JSON pointer and the value put there, or none to remove it.
struct Change {
    // Names the key from the root, as in "/stamina/recovery/hiTime".
    const char* pointer;
    const char* value;  // JSON text; null removes the key
};

// Parses base afresh on each call, so changes do not carry over between cases. They are applied in
// the order given, and a later one can overwrite an earlier one.
ordered_json changed(const char* base, std::vector<Change> changes) {
    auto doc = json::parse_json(base);
    EXPECT_TRUE(doc.has_value());
    for (const Change& c : changes) {
        const ordered_json::json_pointer ptr(c.pointer);
        if (c.value == nullptr) {
            // Removal goes through the parent, which must exist and be an object, or at() or
            // erase() throws. Removing a key that is not there does nothing.
            doc->at(ptr.parent_pointer()).erase(ptr.back());
        } else {
            // The value is JSON text, so a string needs its own quotes inside the C++ literal.
            // Writing to a key that is not there yet adds it, which is how unknown keys get into
            // the documents.
            auto value = json::parse_json(c.value);
            EXPECT_TRUE(value.has_value()) << c.value;
            (*doc)[ptr] = *value;
        }
    }
    return *doc;
}

// A list of changes and the full error chain they must lead to. The chain also serves as the
// case's name in failure output.
struct Refusal {
    std::vector<Change> changes;
    const char* chain;
};

// This context is added only while fields are being read. Its presence or absence in an expected
// chain therefore tells a reading error from a later check.
constexpr const char* kV2Reading = "reading the vr-v2 format (a `stamina` object): ";
constexpr const char* kV1Reading = "reading the vr-v1 format (a `penaltyCurve` object): ";

TEST(GameRules, V2RefusalsFollowTheBuildingOrder) {
    // Objects with fixed fields may also be written as arrays, so recovery as an array fails for
    // its length of 4 and not for being an array. Maps such as winds get no such freedom. An
    // options key set to null is refused although it may be left out, and a magicFurler that is
    // present needs both of its values.
    const std::vector<Refusal> table = {
        {{{"/curves", nullptr}}, "missing field `curves`"},
        {{{"/stamina/recovery/hiTime", nullptr}}, "stamina.recovery: missing field `hiTime`"},
        {{{"/version", "2"}}, "version: invalid type: integer `2`, expected a string"},
        {{{"/stamina/recovery", "[1, 0, 30, 5]"}},
         "stamina.recovery: invalid length 4, expected struct V2Recovery with 5 elements"},
        {{{"/stamina/tiredness", "[20]"}}, "stamina.tiredness: invalid length 1, expected a tuple of size 2"},
        {{{"/stamina/tiredness", "[20, 50, 80]"}},
         "stamina.tiredness: invalid length 3, expected fewer elements in array"},
        {{{"/stamina/consumption/winds", "[[0, 1]]"}},
         "stamina.consumption.winds: invalid type: sequence, expected a map"},
        {{{"/stamina/impact/0", "\"2\""}}, R"(stamina.impact.0: invalid type: string "2", expected f64)"},
        {{{"/options", "null"}}, "options: invalid type: null, expected struct V2Options"},
        {{{"/options/magicFurler/sailChangeCost", nullptr}}, "options.magicFurler: missing field `sailChangeCost`"},
        {{{"/options/vrtexJacket/winds", "[]"}}, "options.vrtexJacket.winds: invalid type: sequence, expected a map"},
        {{{"/curves/penalty/shape", "1"}}, "curves.penalty.shape: invalid type: integer `1`, expected a string"},
    };
    for (const Refusal& r : table) {
        auto rules = game_rules_from_json(changed(kV2, r.changes));
        ASSERT_FALSE(rules.has_value()) << r.chain;
        // The prefix is added here because each case in this table fails while the fields are
        // being read.
        EXPECT_EQ(rules.error().chain(), std::string(kV2Reading) + r.chain);
    }
}

TEST(GameRules, V2ChecksAfterReading) {
    // Cases with two changes pin the order of the checks: the wind range, then points and times,
    // then the shapes, with polar ids ahead of the impact table and impact ahead of the
    // consumption winds. Equal wind bounds are refused as well as reversed ones. Shape names are
    // case-sensitive, and penaltyCurve is allowed for recovery only. "10" and "1e1" are different
    // keys but the same number, so they collide as table points.
    const std::vector<Refusal> table = {
        {{{"/stamina/recovery/hiWind", "0"}}, "stamina.recovery.loWind must be below hiWind"},
        {{{"/stamina/recovery/loWind", "31"}}, "stamina.recovery.loWind must be below hiWind"},
        // The wind range is checked before the times, and both before the shapes.
        {{{"/stamina/recovery/hiWind", "0"}, {"/stamina/recovery/points", "0"}, {"/curves/penalty/shape", "\"x\""}},
         "stamina.recovery.loWind must be below hiWind"},
        {{{"/stamina/recovery/points", "0"}}, "stamina.recovery needs positive points and times"},
        {{{"/stamina/recovery/loTime", "-1"}}, "stamina.recovery needs positive points and times"},
        {{{"/stamina/recovery/hiTime", "0"}, {"/curves/penalty/shape", "\"x\""}},
         "stamina.recovery needs positive points and times"},
        {{{"/curves/penalty/shape", "\"Smootherstep\""}},
         R"(curves.penalty.shape "Smootherstep": smootherstep or raisedCosine)"},
        {{{"/curves/penalty/shape", "\"penaltyCurve\""}},
         R"(curves.penalty.shape "penaltyCurve": smootherstep or raisedCosine)"},
        {{{"/curves/penalty/shape", R"("a\"b\n")"}}, R"(curves.penalty.shape "a\"b\n": smootherstep or raisedCosine)"},
        {{{"/curves/recovery/shape", "\"linear\""}, {"/stamina/impact", "{}"}},
         R"(curves.recovery.shape "linear": smootherstep, raisedCosine or penaltyCurve)"},
        {{{"/boatCoefficientByPolarId/values/x", "1"}, {"/stamina/impact", "{}"}},
         R"(boatCoefficientByPolarId key "x" is not a polar id: invalid digit found in string)"},
        {{{"/boatCoefficientByPolarId/values/-4", "1"}},
         R"(boatCoefficientByPolarId key "-4" is not a polar id: invalid digit found in string)"},
        {{{"/boatCoefficientByPolarId/values/4294967296", "1"}},
         R"(boatCoefficientByPolarId key "4294967296" is not a polar id: number too large to fit in target type)"},
        {{{"/stamina/impact/ten", "1"}, {"/stamina/consumption/winds", "{}"}},
         R"(stamina.impact: table key "ten" is not a number: invalid float literal)"},
        {{{"/stamina/impact", "{}"}}, "stamina.impact: a table needs at least one point"},
        {{{"/stamina/consumption/winds", R"({"10": 1, "1e1": 2})"}},
         "stamina.consumption.winds: two points of a table share an abscissa: [(10.0, 1.0), (10.0, 2.0)]"},
        {{{"/stamina/consumption/boats", R"({"inf": 1})"}},
         "stamina.consumption.boats: a table point is not a finite number: [(inf, 1.0)]"},
        {{{"/options/vrtexJacket/winds", "{}"}}, "options.vrtexJacket.winds: a table needs at least one point"},
    };
    for (const Refusal& r : table) {
        auto rules = game_rules_from_json(changed(kV2, r.changes));
        ASSERT_FALSE(rules.has_value()) << r.chain;
        // No reading prefix is expected: the document had the right form, and its values were
        // refused afterwards.
        EXPECT_EQ(rules.error().chain(), r.chain);
    }
}

TEST(GameRules, V2AbsentAndNullKeys) {
    // With no changes this is kV2 itself, which proves that the base document builds and that the
    // defaults seen below come from the changes.
    auto full = game_rules_from_json(changed(kV2, {}));
    ASSERT_TRUE(full.has_value()) << full.error().chain();
    EXPECT_EQ(full->furler_time, 0.8);
    EXPECT_EQ(full->furler_cost, 0.9);
    EXPECT_EQ(full->lounge_recovery_time, 0.7);
    EXPECT_TRUE(full->jacket_winds.has_value());
    EXPECT_TRUE(full->boat_by_weight.has_value());
    EXPECT_EQ(full->tiredness, std::make_pair(20.0, 50.0));

    // Four ways to give no options: the key removed, an empty object, each part null, and an empty
    // array standing for the object. All must give factors of 1.0 and no jacket table.
    for (const std::vector<Change>& changes : std::vector<std::vector<Change>>{
             {{"/options", nullptr}},
             {{"/options", "{}"}},
             {{"/options", R"({"magicFurler": null, "vrtexJacket": null, "comfortLounge": null})"}},
             {{"/options", "[]"}},
         }) {
        auto rules = game_rules_from_json(changed(kV2, changes));
        ASSERT_TRUE(rules.has_value()) << rules.error().chain();
        EXPECT_EQ(rules->furler_time, 1.0);
        EXPECT_EQ(rules->furler_cost, 1.0);
        EXPECT_EQ(rules->lounge_recovery_time, 1.0);
        EXPECT_FALSE(rules->jacket_winds.has_value());
    }
    // A null pointer removes the key and the text "null" writes a JSON null; both must read as
    // absent. The cast gives the two list items one common type. kV2 has no description, so
    // removing that key changes nothing.
    for (const char* value : {static_cast<const char*>(nullptr), "null"}) {
        auto rules = game_rules_from_json(changed(kV2, {{"/boatCoefficientByPolarId", value},
                                                        {"/stamina/consumption/boats", value},
                                                        {"/stamina/tiredness", value},
                                                        {"/description", value}}));
        ASSERT_TRUE(rules.has_value()) << rules.error().chain();
        EXPECT_TRUE(rules->boat_by_polar_id.empty());
        EXPECT_FALSE(rules->boat_by_weight.has_value());
        EXPECT_FALSE(rules->tiredness.has_value());
        EXPECT_FALSE(rules->description.has_value());
    }
}

TEST(GameRules, V2ValuesAsRead) {
    // The polar ids "4" and "04" are the same number, and the value under "4" is the one that
    // stays; blanks and a plus sign around a number are accepted. The recovery array replaces the
    // whole object, including the loWind set just before it, and lists points, loWind, hiWind,
    // loTime and hiTime. The penaltyCurve string does no harm because the stamina key has already
    // settled the format.
    auto rules = game_rules_from_json(
        changed(kV2, {
                         {"/boatCoefficientByPolarId/values", R"({"4": 1.2, "04": 9, " 7 ": 1.5, "+8": 2})"},
                         {"/curves/penalty/shape", "\"raisedCosine\""},
                         {"/curves/recovery/shape", "\"penaltyCurve\""},
                         {"/stamina/recovery/loWind", "-5"},
                         {"/stamina/recovery", "[2, -5, 30, 6, 16]"},
                         {"/unknown", R"({"anything": [1, {"at": "all"}]})"},
                         {"/stamina/consumption/future", "true"},
                         {"/penaltyCurve", "\"ignored in vr-v2\""},
                         {"/description", "\"text\""},
                     }));
    ASSERT_TRUE(rules.has_value()) << rules.error().chain();
    // Four keys give three entries, as "4" and "04" share one.
    EXPECT_EQ(rules->boat_by_polar_id, (PolarIdCoefficients{{4, 1.2}, {7, 1.5}, {8, 2.0}}));
    EXPECT_EQ(rules->penalty_shape, CurveShape::raised_cosine());
    EXPECT_EQ(rules->recovery.shape, RecoveryShape::PenaltyCurve);
    EXPECT_EQ(rules->recovery.points, 2.0);
    EXPECT_EQ(rules->recovery.lo_wind, -5.0);
    EXPECT_EQ(rules->recovery.lo_time, 6.0);
    EXPECT_EQ(rules->recovery.hi_time, 16.0);
    EXPECT_EQ(rules->description, "text");
    // kV2 has no coefficients by class, so the map stays empty and the default coefficient is 1.
    EXPECT_TRUE(rules->boat_by_class.empty());
    EXPECT_EQ(rules->default_boat_coefficient, 1.0);
    // Unknown keys are accepted, not kept: what an endpoint echoes is the file's text, which
    // PackagedGameRules.V2 checks byte for byte.
    EXPECT_TRUE(rules->text.text.empty());
}

TEST(GameRules, VersionIsToldByItsKeys) {
    // The message is the same for documents that are not objects and for objects without either
    // key. A version text alone does not settle the format.
    const std::string neither = "neither a `stamina` object (vr-v2) nor a `penaltyCurve` (vr-v1)";
    // The last text is an array that begins like a vr-v2 document. Nested objects may be written
    // as arrays, but the document itself may not, since its format is told by its keys.
    for (const char* text :
         {"[]", "3", "null", "\"vr-v2\"", "{}", R"({"version": "vr-v2"})", R"(["vr-v2", null, {}, {}])"}) {
        auto doc = json::parse_json(text);
        ASSERT_TRUE(doc.has_value());
        auto rules = game_rules_from_json(*doc);
        ASSERT_FALSE(rules.has_value()) << text;
        EXPECT_EQ(rules.error().chain(), neither) << text;
    }
    // The presence of the stamina key is enough to choose vr-v2, even when it is null and the rest
    // of the document is vr-v1. The error is then about stamina, not about the choice of format.
    auto null_stamina = game_rules_from_json(changed(kV1, {{"/stamina", "null"}}));
    ASSERT_FALSE(null_stamina.has_value());
    EXPECT_EQ(null_stamina.error().chain(),
              std::string(kV2Reading) + "stamina: invalid type: null, expected struct V2Stamina");

    // Both keys: vr-v2, whatever the version text says.
    auto both = game_rules_from_json(changed(kV2, {{"/penaltyCurve", "{}"}, {"/version", "\"vr-v1\""}}));
    ASSERT_TRUE(both.has_value()) << both.error().chain();
    // The version is stored as written and plays no part in the choice, so a vr-v2 document may
    // carry the text "vr-v1".
    EXPECT_EQ(both->version, "vr-v1");
    EXPECT_EQ(both->penalty_shape, CurveShape::smootherstep());
}

TEST(GameRules, V1Refusals) {
    // Chains with the reading prefix come from the form of the document, the others from checks
    // made afterwards. Those run in the order coefficients, penalty range, recovery range, wind
    // factor. A slope of 1e307 reaches 1e309 at 100, beyond the range of a double, so the second
    // impact point becomes infinite and the table is refused.
    const std::vector<Refusal> table = {
        {{{"/staminaMultiplier", nullptr}},
         "reading the vr-v1 format (a `penaltyCurve` object): missing field `staminaMultiplier`"},
        {{{"/description", "5"}},
         "reading the vr-v1 format (a `penaltyCurve` object): description: invalid type: integer `5`, expected a "
         "string"},
        {{{"/windFactor/points", "[[0, 1, 2]]"}},
         "reading the vr-v1 format (a `penaltyCurve` object): windFactor.points[0]: invalid length 3, expected fewer "
         "elements in array"},
        {{{"/windFactor/points", R"([[0, "1"]])"}},
         R"(reading the vr-v1 format (a `penaltyCurve` object): windFactor.points[0][1]: invalid type: string "1", expected f64)"},
        {{{"/boatCoefficients/classes", R"({"Class 40": null})"}},
         "reading the vr-v1 format (a `penaltyCurve` object): boatCoefficients.classes.Class 40: invalid type: null, "
         "expected f64"},
        {{{"/recovery", "[5, 15, 10]"}},
         "reading the vr-v1 format (a `penaltyCurve` object): recovery: invalid length 3, expected struct V1Recovery "
         "with 4 elements"},
        // Empty coefficients are refused before the wind ranges are looked at.
        {{{"/penaltyCurve/coefficients", "[]"}, {"/penaltyCurve/hws", "10"}, {"/recovery/hws", "0"}},
         "the penalty curve has no coefficients"},
        {{{"/penaltyCurve/hws", "10"}, {"/recovery/hws", "0"}}, "penaltyCurve.lws must be below hws"},
        {{{"/recovery/lws", "30"}, {"/windFactor/points", "[]"}}, "recovery.lws must be below hws"},
        {{{"/staminaMultiplier/slope", "1e307"}}, "a table point is not a finite number: [(0.0, 2.0), (100.0, inf)]"},
        {{{"/windFactor/points", "[[0, 1], [0, 2]]"}},
         "windFactor: two points of a table share an abscissa: [(0.0, 1.0), (0.0, 2.0)]"},
        {{{"/windFactor/points", "[]"}}, "windFactor: a table needs at least one point"},
    };
    for (const Refusal& r : table) {
        auto rules = game_rules_from_json(changed(kV1, r.changes));
        ASSERT_FALSE(rules.has_value()) << r.chain;
        // The chains are complete in the table, prefix included, because reading errors and later
        // checks are mixed in it.
        EXPECT_EQ(rules.error().chain(), r.chain);
    }
}

TEST(GameRules, V1ReadsTheSameWhateverTheDescriptionOrOrder) {
    // The first item changes nothing and so tests kV1 as it stands. The last writes recovery as
    // minimum, maximum, lws, hws and the multiplier as slope, intercept, which must give the same
    // rules as the named keys.
    for (const std::vector<Change>& changes : std::vector<std::vector<Change>>{
             {},
             {{"/description", "null"}},
             {{"/description", "\"free text\""}, {"/windFactor/points", "[[0, 1], [10, 1.2]]"}},
             {{"/extra", "[1, 2]"}, {"/recovery/future", "{}"}, {"/windFactor/x", "null"}},
             {{"/recovery", "[5, 15, 10, 30]"}, {"/staminaMultiplier", "[-0.015, 2]"}},
         }) {
        auto rules = game_rules_from_json(changed(kV1, changes));
        ASSERT_TRUE(rules.has_value()) << rules.error().chain();
        // kV1 lists the point at 10 first and one change lists the point at 0 first, yet both must
        // give the same ascending table.
        EXPECT_EQ(points_of(rules->wind_factor), (Points{{0, 1}, {10, 1.2}}));
        // The multiplier line is sampled at its ends: the intercept 2 at 0, and 2 - 0.015 * 100 =
        // 0.5 at 100.
        EXPECT_EQ(points_of(rules->impact), (Points{{0, 2}, {100, 0.5}}));
        EXPECT_EQ(rules->recovery.lo_time, 5.0);
        EXPECT_EQ(rules->costs.gybe, 11.0);
    }
    // An empty class map is accepted, whereas an empty point table is refused.
    auto no_classes = game_rules_from_json(changed(kV1, {{"/boatCoefficients/classes", "{}"}}));
    ASSERT_TRUE(no_classes.has_value());
    EXPECT_TRUE(no_classes->boat_by_class.empty());
}

// Gives each test its own temporary directory and a way to put exact bytes into it.
class GameRulesFile : public testing::Test {
protected:
    // Binary mode keeps line ends and stray bytes as given, which matters for the line and column
    // numbers in the expected errors. The stream is a temporary that closes at the end of its
    // statement, so the file is complete when its path is returned.
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    test_support::TempDir tmp_{"mrv-game-rules"};
    // Must stay below tmp_: members are built in the order they are declared, and this one reads
    // tmp_.path().
    const fs::path dir_ = tmp_.path();
};

TEST_F(GameRulesFile, EachStepFailsUnderItsContext) {
    // This path is not written, so opening it fails.
    const fs::path missing = dir_ / "none.json";
    // Building the table writes the files. The outer words follow the stages: "reading" for access
    // and UTF-8, "parsing" for JSON, "game rules" for the content. E9 opens a longer UTF-8
    // sequence that the quote after it cannot continue. The byte order mark is valid UTF-8, so it
    // gets as far as the parser, which stops at column 1. The key "1O" ends in a letter O, not a
    // zero.
    const std::pair<fs::path, std::string> table[] = {
        {missing, "reading " + missing.string() + ": No such file or directory (os error 2)"},
        {write("latin1.json", "{\"version\": \"caf\xE9\"}"),
         "reading " + (dir_ / "latin1.json").string() + ": stream did not contain valid UTF-8"},
        {write("bom.json", "\xEF\xBB\xBF{}"),
         "parsing " + (dir_ / "bom.json").string() + ": expected value at line 1 column 1"},
        {write("two.json", "{}\n{}"),
         "parsing " + (dir_ / "two.json").string() + ": trailing characters at line 2 column 1"},
        {write("nocurves.json", changed(kV2, {{"/curves", nullptr}}).dump(2)),
         "game rules " + (dir_ / "nocurves.json").string() + ": " + kV2Reading + "missing field `curves`"},
        {write("badkey.json", changed(kV2, {{"/stamina/impact/1O", "1"}}).dump()),
         "game rules " + (dir_ / "badkey.json").string() +
             R"(: stamina.impact: table key "1O" is not a number: invalid float literal)"},
    };
    for (const auto& [path, chain] : table) {
        auto rules = read_game_rules(path);
        ASSERT_FALSE(rules.has_value()) << path;
        EXPECT_EQ(rules.error().chain(), chain);
    }
}

TEST_F(GameRulesFile, AFileOverTheBoundIsRefusedBeforeItIsRead) {
    // Sparse files: only their sizes matter here.
    const fs::path huge = write("huge.json", "{}");
    // One byte over the bound: 16 * 1024 * 1024 + 1 = 16777217, the number in the expected
    // message. Growing the file fills it with NUL bytes.
    fs::resize_file(huge, kMaxRulesFileBytes + 1);
    auto rules = read_game_rules(huge);
    ASSERT_FALSE(rules.has_value());
    EXPECT_EQ(rules.error().chain(), "reading " + huge.string() +
                                         ": the file holds 16777217 bytes, more than the 16 MiB a rules file may hold");

    // At the bound the file is read: its padding of NUL bytes is what fails.
    const fs::path at_bound = write("at-bound.json", "{}");
    // The bound itself is allowed. NUL bytes are valid UTF-8, so the text reaches the parser,
    // which finishes the "{}" in columns 1 and 2 and stops at column 3.
    fs::resize_file(at_bound, kMaxRulesFileBytes);
    auto read = read_game_rules(at_bound);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().chain(), "parsing " + at_bound.string() + ": trailing characters at line 1 column 3");
}

TEST_F(GameRulesFile, ARepeatedKeyCountsWithItsLastValue) {
    std::string text = kV2;
    // The repeat has to be made in the text, because a parsed document holds each key once and
    // changed() could not express it. The 11 is the length of the text searched for and must
    // change with it.
    text.replace(text.find("\"loTime\": 5"), 11, "\"loTime\": 5, \"loTime\": 7");
    // The first shape, "x", would be refused if it counted, so a successful read shows that only
    // the last value is checked. The index of boats takes the other course and refuses a repeated
    // key. The 36 is again the length of the searched text.
    text.replace(text.find("\"penalty\": {\"shape\": \"smootherstep\"}"), 36,
                 "\"penalty\": {\"shape\": \"x\", \"shape\": \"raisedCosine\"}");
    auto rules = read_game_rules(write("repeated.json", text));
    ASSERT_TRUE(rules.has_value()) << rules.error().chain();
    EXPECT_EQ(rules->recovery.lo_time, 7.0);
    EXPECT_EQ(rules->penalty_shape, CurveShape::raised_cosine());
}

// The path starts from the source directory that the build passes in as a macro, so these tests do
// not depend on the directory they are run from.
const fs::path kPackaged = fs::path(MRV_SOURCE_DIR) / "rules" / "game";

// Pins the packaged values one by one, so an edit to the rules file has to be matched here on
// purpose.
TEST(PackagedGameRules, V2) {
    auto rules = read_game_rules(kPackaged / "vr-v2.json");
    ASSERT_TRUE(rules.has_value()) << rules.error().chain();
    const GameRules& g = *rules;
    EXPECT_EQ(g.version, "vr-v2");
    EXPECT_TRUE(g.description.has_value());
    EXPECT_EQ(g.penalty_shape, CurveShape::smootherstep());
    EXPECT_EQ(g.recovery.points, 1.0);
    EXPECT_EQ(g.recovery.lo_wind, 0.0);
    EXPECT_EQ(g.recovery.hi_wind, 30.0);
    EXPECT_EQ(g.recovery.lo_time, 5.0);
    EXPECT_EQ(g.recovery.hi_time, 15.0);
    EXPECT_EQ(g.recovery.shape, RecoveryShape::Smootherstep);
    EXPECT_EQ(g.tiredness, std::make_pair(20.0, 50.0));
    EXPECT_EQ(g.costs.tack, 10.0);
    EXPECT_EQ(g.costs.gybe, 10.0);
    EXPECT_EQ(g.costs.sail, 20.0);
    EXPECT_EQ(points_of(g.wind_factor), (Points{{0, 1}, {10, 1.2}, {20, 1.5}, {30, 2}}));
    ASSERT_TRUE(g.boat_by_weight.has_value());
    EXPECT_EQ(points_of(*g.boat_by_weight), (Points{{0, 1}, {5, 1.2}, {15, 1.5}, {50, 2}}));
    EXPECT_EQ(points_of(g.impact), (Points{{0, 2}, {100, 0.5}}));
    // The whole map is compared, so an added or dropped id fails as well as a changed value. The
    // ids have gaps: 8 and 12, for example, have no coefficient.
    EXPECT_EQ(g.boat_by_polar_id, (PolarIdCoefficients{{2, 1},
                                                       {3, 1},
                                                       {4, 1.2},
                                                       {5, 1},
                                                       {6, 1.5},
                                                       {7, 1.2},
                                                       {9, 1.5},
                                                       {10, 1.5},
                                                       {11, 1},
                                                       {13, 2},
                                                       {14, 1.5},
                                                       {16, 2},
                                                       {18, 1},
                                                       {19, 1.2},
                                                       {20, 1.2},
                                                       {21, 1.5}}));
    EXPECT_TRUE(g.boat_by_class.empty());
    EXPECT_EQ(g.default_boat_coefficient, 1.0);
    EXPECT_EQ(g.furler_time, 0.8);
    // Both furler factors are 0.8 in the packaged file; kV2 uses 0.9 for the cost so that a mix-up
    // of the two would show.
    EXPECT_EQ(g.furler_cost, 0.8);
    ASSERT_TRUE(g.jacket_winds.has_value());
    EXPECT_EQ(points_of(*g.jacket_winds), (Points{{0, 1}, {10, 1}, {20, 1.2}, {30, 1.8}}));
    EXPECT_EQ(g.lounge_recovery_time, 0.8);

    // The text is the file's, byte for byte: its keys in their order, its numbers as written.
    EXPECT_EQ(g.text.text, read_text_file(kPackaged / "vr-v2.json").value());
}

// Checks that the older format fills the same GameRules fields, with empty or neutral values where
// it has no key of its own.
TEST(PackagedGameRules, V1) {
    auto rules = read_game_rules(kPackaged / "vr-v1.json");
    ASSERT_TRUE(rules.has_value()) << rules.error().chain();
    const GameRules& g = *rules;
    EXPECT_EQ(g.version, "vr-v1");
    EXPECT_EQ(g.penalty_shape,
              CurveShape::polynomial(
                  {8.21565e-15, 0.00025679, -0.025678992, 0.956690978, -16.3150717, 130.3637174, -397.862533}, 10, 30));
    // This format states minutes per point, so the number of points recovered in that time is 1.
    EXPECT_EQ(g.recovery.points, 1.0);
    EXPECT_EQ(g.recovery.lo_wind, 10.0);
    EXPECT_EQ(g.recovery.hi_wind, 30.0);
    EXPECT_EQ(g.recovery.lo_time, 5.0);
    EXPECT_EQ(g.recovery.hi_time, 15.0);
    // kV1 shows no key for a recovery shape in this format; recovery follows the penalty curve
    // over its own wind range.
    EXPECT_EQ(g.recovery.shape, RecoveryShape::PenaltyCurve);
    EXPECT_EQ(g.costs.tack, 10.0);
    EXPECT_EQ(g.costs.gybe, 10.0);
    EXPECT_EQ(g.costs.sail, 20.0);
    EXPECT_EQ(points_of(g.wind_factor), (Points{{0, 1}, {10, 1.2}, {20, 1.5}, {30, 2}}));
    EXPECT_EQ(g.default_boat_coefficient, 1.0);
    EXPECT_EQ(g.boat_by_class.size(), 10u);
    EXPECT_EQ(g.boat_by_class.at("IMOCA 60"), 1.2);
    EXPECT_EQ(g.boat_by_class.at("Caravelle"), 2.0);
    // A class without an entry is left out of the map and not stored with a default, so a lookup
    // can tell the two apart. The default is kept separately in default_boat_coefficient.
    EXPECT_EQ(g.boat_by_class.count("Cruiser Racer"), 0u);
    // From here on, the fields checked belong to vr-v2 alone. The optional ones stay empty and the
    // option factors stay at 1.0.
    EXPECT_TRUE(g.boat_by_polar_id.empty());
    EXPECT_FALSE(g.boat_by_weight.has_value());
    EXPECT_FALSE(g.jacket_winds.has_value());
    EXPECT_FALSE(g.tiredness.has_value());
    EXPECT_EQ(g.furler_time, 1.0);
    EXPECT_EQ(g.furler_cost, 1.0);
    EXPECT_EQ(g.lounge_recovery_time, 1.0);

    // The multiplier line gives the same impact table as the current version.
    auto v2 = read_game_rules(kPackaged / "vr-v2.json");
    ASSERT_TRUE(v2.has_value());
    // Compares whole tables, which holds only if the line from 2 with slope -0.015 gives exactly
    // the points (0, 2) and (100, 0.5) that vr-v2 writes out.
    EXPECT_EQ(g.impact, v2->impact);

    // The polynomial is 0 at 10 kt, half way at 20 kt and full at 30 kt.
    EXPECT_NEAR(curve_fraction(g.penalty_shape, 20, 10, 30), 0.5, 5e-6);
    // The ends are compared exactly, unlike the midpoint, where rounded coefficients leave a small
    // error.
    EXPECT_EQ(curve_fraction(g.penalty_shape, 10, 10, 30), 0.0);
    EXPECT_EQ(curve_fraction(g.penalty_shape, 30, 10, 30), 1.0);
}

}  // namespace
}  // namespace mrv::boat
