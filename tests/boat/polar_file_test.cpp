/*
 * Follows a polar file from its text on disk to the payload the boat code uses, and fixes how bad
 * files are refused. Tests mostly start from one sound small document, change it by JSON pointer
 * or by text replacement, write it to a temporary directory and read it back. Refusals have three
 * shapes: a wrong format tag gives the path and a fixed sentence, faults of reading or parsing are
 * wrapped in a context naming the path, and faults found while converting give their message
 * alone. The shape shows which stage refused the file.
 */
#include "boat/polar_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json_reader.hpp"
#include "boat/rules_text.hpp"
#include "boat_fixture.hpp"

namespace mrv::boat {
namespace {

using nlohmann::ordered_json;
using namespace testing_support;

// Starts with a space because the tests append it directly to the path.
constexpr const char* kTagTail =
    " is not a mrv-polar/1 file (its top-level \"format\" must be \"mrv-polar/1\"; the boats packaged under "
    "rules/boats show the whole form)";

// One change to the small polar's document: a JSON pointer and the JSON text put there, or
// null to remove the key.
struct FileChange {
    // Digits name a place in an array: "/twa/4" is the fifth twa value, and "/sails/jib/1/1" is
    // row 1, column 1 of the jib's table.
    const char* pointer;
    // Being JSON text, a string needs quotes of its own: R"("1")" puts in a text, "1" a number.
    // The text "null" puts in a JSON null, while a null pointer removes the key.
    const char* value;
};

// Works on a fresh document and applies the changes in order, so a later change sees the result of
// an earlier one.
ordered_json changed(const std::vector<FileChange>& changes) {
    ordered_json doc = small_polar_json();
    for (const FileChange& c : changes) {
        const ordered_json::json_pointer ptr(c.pointer);
        if (c.value == nullptr) {
            // A key is erased through the object that holds it. at() throws when that object is
            // absent, so a mistyped pointer cannot quietly create one. The last part of the
            // pointer is passed as text, so this removes object keys, not array elements.
            doc.at(ptr.parent_pointer()).erase(ptr.back());
        } else {
            auto value = json::parse_json(c.value);
            EXPECT_TRUE(value.has_value()) << c.value;
            // Unlike at(), this form adds a key that is not there yet, which is how the unknown
            // "extra" keys get into the document.
            doc[ptr] = *value;
        }
    }
    return doc;
}

// The helpers share one path in the test's own directory. The cases of a loop therefore write over
// each other's file, and path() is the name expected in the messages of all of them.
class PolarFileTest : public ::testing::Test {
protected:
    fs::path write(const std::string& text) { return write_file(dir_.path() / "boats" / "imoca.json", text); }
    // The second argument does not come from the file; it comes back as the payload's label.
    Result<PolarRead> read_text(const std::string& text) { return read_polar_file(write(text), "imoca"); }
    Result<PolarRead> read_doc(const ordered_json& doc) { return read_text(json_text(doc)); }
    [[nodiscard]] std::string path() const { return (dir_.path() / "boats" / "imoca.json").string(); }

    // A member, so the directory lasts for the whole test and can take several files in turn.
    TempDir dir_;
};

// The values put in differ from each other within a group, so two swapped fields would show. The
// model uses other names than the file: foils.gain becomes foil.ratio, twaRamp becomes twa_merge,
// and penalties becomes winch.
TEST_F(PolarFileTest, ReadsEveryValueIntoItsPlaceInTheModel) {
    ordered_json doc = small_polar_json();
    doc["foils"] =
        json::parse_json(R"({"gain": 1.05, "twa": [70, 150], "twaRamp": 8, "tws": [12, 30], "twsRamp": 4})").value();
    // Seconds run from 11 to 16 and speeds from 0.1 to 0.6 in the order standard, pro, flat, each
    // pair low wind first. A wrong number below thus tells which source it came from.
    doc["penalties"]["gybe"] = json::parse_json(R"({
        "standard": {"lowWind": {"seconds": 11, "speed": 0.1}, "highWind": {"seconds": 12, "speed": 0.2}},
        "pro": {"lowWind": {"seconds": 13, "speed": 0.3}, "highWind": {"seconds": 14, "speed": 0.4}},
        "flat": {"standard": {"seconds": 15, "speed": 0.5}, "pro": {"seconds": 16, "speed": 0.6}}})")
                                   .value();
    doc["iceSpeedRatio"] = 0.25;
    const auto read = read_doc(doc);
    ASSERT_TRUE(read.has_value()) << read.error().chain();
    const PolarPayload& p = read->payload;
    EXPECT_EQ(p.polar_id, 4u);
    EXPECT_EQ(p.label, "imoca");
    EXPECT_EQ(p.global_speed_ratio, 1.0);
    EXPECT_EQ(p.ice_speed_ratio, 0.25);
    EXPECT_EQ(p.auto_sail_change_tolerance, 1.014);
    EXPECT_EQ(p.bad_sail_tolerance, 1.02);
    EXPECT_EQ(p.max_speed, 9.0);
    EXPECT_EQ(p.foil.ratio, 1.05);
    EXPECT_EQ(p.foil.twa_min, 70);
    EXPECT_EQ(p.foil.twa_max, 150);
    EXPECT_EQ(p.foil.twa_merge, 8);
    EXPECT_EQ(p.foil.tws_min, 12);
    EXPECT_EQ(p.foil.tws_max, 30);
    EXPECT_EQ(p.foil.tws_merge, 4);
    EXPECT_EQ(p.hull_ratio, 1.003);
    EXPECT_EQ(p.winch.lws, 10);
    EXPECT_EQ(p.winch.hws, 30);
    const WinchManeuver& g = p.winch.gybe;
    // Both are optional and are dereferenced below, so the test has to stop here if either is
    // missing.
    ASSERT_TRUE(g.standard && g.pro);
    EXPECT_EQ(g.standard->lw.timer, 11);
    EXPECT_EQ(g.standard->lw.ratio, 0.1);
    EXPECT_EQ(g.standard->hw.timer, 12);
    EXPECT_EQ(g.standard->hw.ratio, 0.2);
    EXPECT_EQ(g.pro->lw.timer, 13);
    EXPECT_EQ(g.pro->hw.ratio, 0.4);
    EXPECT_EQ(g.std_timer_sec, 15);
    EXPECT_EQ(g.std_ratio, 0.5);
    EXPECT_EQ(g.pro_timer_sec, 16);
    EXPECT_EQ(g.pro_ratio, 0.6);
    EXPECT_EQ(p.twa, (std::vector<double>{0, 60, 90, 120, 180}));
    EXPECT_EQ(p.tws, (std::vector<double>{0, 10, 20}));
    ASSERT_EQ(p.sails.size(), 7u);
    const char* names[] = {"Jib", "Spi", "Staysail", "LightJib", "Code0", "HeavyGnk", "LightGnk"};
    for (std::size_t i = 0; i < 7; ++i) {
        // Ids count from 1 in the model's fixed sail order, so the sail at index 0 has id 1.
        EXPECT_EQ(p.sails[i].id, i + 1);
        EXPECT_EQ(p.sails[i].name, names[i]);
    }
    EXPECT_EQ(p.sails[1].speed[3][2], 10);  // spi at twa 120, tws 20
    EXPECT_EQ(p.sails[4].speed[1][1], 6.09);  // code 0 at twa 60, tws 10
    // The text of the file is kept unchanged beside the payload.
    EXPECT_EQ(read->text.text, json_text(doc));
}

// Several cases carry a second fault, such as an unknown key or a missing polarId, and the tag
// message must still win. A document that is not an object has no tag at all, even when it is a
// string equal to the tag.
TEST_F(PolarFileTest, TagTestComesBeforeEveryOtherFault) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"another version, with an unknown key",
         json_text(changed({{"/format", R"("mrv-polar/2")"}, {"/extra", "1"}}))},
        {"a number, without polarId", json_text(changed({{"/format", "1"}, {"/polarId", nullptr}}))},
        {"absent", json_text(changed({{"/format", nullptr}}))},
        {"trailing space in the tag", json_text(changed({{"/format", R"("mrv-polar/1 ")"}}))},
        {"an array", "[1, 2]"},
        {"a string", R"("mrv-polar/1")"},
    };
    for (const Case& c : cases) {
        const auto r = read_text(c.text);
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error().chain(), path() + kTagTail) << c.name;
    }
}

// Each pointer lands in an object at another place or depth, since strictness at the top level
// would not prove strictness further down.
TEST_F(PolarFileTest, UnknownKeyIsRefusedAtAnyDepth) {
    const char* pointers[] = {"/extra",
                              "/autosail/extra",
                              "/foils/extra",
                              "/hullPolish/extra",
                              "/penalties/extra",
                              "/penalties/tack/extra",
                              "/penalties/gybe/standard/extra",
                              "/penalties/sailChange/flat/pro/extra",
                              "/penalties/tack/pro/highWind/extra",
                              "/sails/extra"};
    for (const char* pointer : pointers) {
        const auto r = read_doc(changed({{pointer, "1"}}));
        ASSERT_FALSE(r.has_value()) << pointer;
        const std::string chain = r.error().chain();
        // message() is only the outermost context, while chain() includes the causes below it,
        // where the field is named.
        EXPECT_EQ(r.error().message(), "reading " + path()) << pointer;
        // Stops at "expected " so that the list of known fields is not fixed here.
        EXPECT_NE(chain.find("unknown field `extra`, expected "), std::string::npos) << chain;
    }
}

// Only a fragment of each chain is compared, enough to show that the key is named. An explicit
// null for speedRatio is refused like a text, and pairs such as foils.twa must hold exactly two
// numbers.
TEST_F(PolarFileTest, ReaderRefusalsNameTheKey) {
    struct Case {
        std::vector<FileChange> changes;
        const char* in_chain;
    };
    const std::vector<Case> cases = {
        // The first absent key in the record's order.
        {{{"/tws", nullptr}, {"/twa", nullptr}}, "missing field `twa`"},
        {{{"/penalties/gybe", nullptr}}, "missing field `gybe`"},
        {{{"/penalties/tack/standard/lowWind/seconds", nullptr}}, "missing field `seconds`"},
        {{{"/sails/lightGnk", nullptr}}, "missing field `lightGnk`"},
        {{{"/speedRatio", "null"}}, "speedRatio"},
        {{{"/speedRatio", R"("1")"}}, "speedRatio"},
        {{{"/updated", "20240702"}}, "updated"},
        {{{"/foils/twa", "[80, 120, 160]"}}, "foils.twa"},
        {{{"/foils/tws", "[16]"}}, "foils.tws"},
        {{{"/penalties/windRange", "[10, 20, 30]"}}, "penalties.windRange"},
        {{{"/sails/jib/1/1", R"("6")"}}, "sails.jib[1][1]"},
        {{{"/autosail", "[1.014]"}}, "invalid length 1"},
    };
    for (const Case& c : cases) {
        const auto r = read_doc(changed(c.changes));
        ASSERT_FALSE(r.has_value()) << c.in_chain;
        EXPECT_EQ(r.error().message(), "reading " + path());
        EXPECT_NE(r.error().chain().find(c.in_chain), std::string::npos) << r.error().chain();
    }
}

// The spelling decides: 4.0 and 4e0 are refused although their value is whole. The upper bound is
// 2^32 - 1 = 4294967295, and one more is refused, not wrapped round to 0.
TEST_F(PolarFileTest, PolarIdIsAnUnsigned32BitWholeNumber) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {{"0", true},           {"4294967295", true}, {"4.0", false},    {"4e0", false}, {"-1", false},
                          {"4294967296", false}, {"4.5", false},       {R"("4")", false}, {"null", false}};
    for (const Case& c : cases) {
        const auto r = read_doc(changed({{"/polarId", c.text}}));
        EXPECT_EQ(r.has_value(), c.accepted) << c.text;
        if (!r) {
            EXPECT_NE(r.error().chain().find("polarId"), std::string::npos) << r.error().chain();
        }
    }
    // Shows that the largest id also arrives unchanged, not merely that it is accepted.
    EXPECT_EQ(read_doc(changed({{"/polarId", "4294967295"}}))->payload.polar_id, 4294967295u);
}

// An absent maxSpeed and a null one both mean no limit value. The updated key may be absent, null
// or any text, with no check that it is a date.
TEST_F(PolarFileTest, OptionalValuesAndRecordForms) {
    EXPECT_FALSE(read_doc(changed({{"/maxSpeed", nullptr}}))->payload.max_speed.has_value());
    EXPECT_FALSE(read_doc(changed({{"/maxSpeed", "null"}}))->payload.max_speed.has_value());
    EXPECT_TRUE(read_doc(changed({{"/updated", "null"}})).has_value());
    EXPECT_TRUE(read_doc(changed({{"/updated", nullptr}})).has_value());
    EXPECT_TRUE(read_doc(changed({{"/updated", R"("whenever")"}})).has_value());
    EXPECT_EQ(read_doc(changed({{"/speedRatio", "2"}}))->payload.global_speed_ratio, 2.0);

    // A record may also be written as an array of its values in field order: [1.05, 1.5] gives the
    // sail change tolerance first and the bad sail tolerance second. The length must match, so an
    // autosail array of one value is refused.
    const auto arrays = read_doc(changed({{"/autosail", "[1.05, 1.5]"}, {"/hullPolish", "[1.01]"}}));
    ASSERT_TRUE(arrays.has_value()) << arrays.error().chain();
    EXPECT_EQ(arrays->payload.auto_sail_change_tolerance, 1.05);
    EXPECT_EQ(arrays->payload.bad_sail_tolerance, 1.5);
    EXPECT_EQ(arrays->payload.hull_ratio, 1.01);

    // Speeds below 0 reach the model unchanged; the foils' band ends are not compared.
    const auto odd = read_doc(changed({{"/sails/spi/1/2", "-0.38"}, {"/foils/twa", "[160, 80]"}}));
    ASSERT_TRUE(odd.has_value()) << odd.error().chain();
    EXPECT_EQ(odd->payload.sails[1].speed[1][2], -0.38);
    EXPECT_EQ(odd->payload.foil.twa_min, 160);
}

// The repeats are edited into the text because a JSON object in memory holds each key once.
TEST_F(PolarFileTest, RepeatedKeyCountsWithItsLastValue) {
    std::string text = json_text(small_polar_json());
    const std::string once = R"("speedRatio": 1.0,)";
    // If the wanted text were not found, replace would throw on the position, so the test cannot
    // pass without its edit.
    text.replace(text.find(once), once.size(), R"("speedRatio": 3.0, "speedRatio": 1.5,)");
    // The value is part of the search text because foils has a gain too; 1.003 picks the hull's.
    const std::string gain = R"("gain": 1.003)";
    text.replace(text.find(gain), gain.size(), R"("gain": 2, "gain": 1.25)");
    const auto r = read_text(text);
    ASSERT_TRUE(r.has_value()) << r.error().chain();
    EXPECT_EQ(r->payload.global_speed_ratio, 1.5);
    EXPECT_EQ(r->payload.hull_ratio, 1.25);
}

// These faults are found after the text was read, and their chains carry no "reading" context and
// no path. Without windRange the polar is of the legacy kind, which needs the flat timers, so
// removing the tack's flat entry as well leaves it without any it can use.
TEST_F(PolarFileTest, ConversionAndCheckMessagesStandAlone) {
    struct Case {
        std::vector<FileChange> changes;
        const char* chain;
    };
    const std::vector<Case> cases = {
        {{{"/maxSpeed", "0"}}, "maxSpeed must be positive"},
        {{{"/twa/4", "180.5"}}, "the twa axis goes beyond 180°"},
        {{{"/sails/jib/2", "[0, 7]"}}, "sail Jib, twa 90: 2 columns for 3 tws values"},
        {{{"/penalties/windRange", nullptr}, {"/penalties/tack/flat", nullptr}},
         "legacy format: winch.tack lacks stdTimerSec or stdRatio"},
    };
    for (const Case& c : cases) {
        const auto r = read_doc(changed(c.changes));
        ASSERT_FALSE(r.has_value()) << c.chain;
        EXPECT_EQ(r.error().chain(), c.chain);
    }
    // A PolarFile made in memory never passes the reader's tag test, so the conversion has to
    // check the format itself.
    PolarFile other = small_polar();
    other.format = "mrv-polar/2";
    EXPECT_EQ(polar_file_to_payload(other, "x").error().chain(), R"(format "mrv-polar/2", expected "mrv-polar/1")");
}

// Bytes that are not UTF-8 are refused as a reading fault, before any parsing; the other texts get
// as far as the parser. The 200 nested arrays are well-formed JSON and fail by their depth alone.
TEST_F(PolarFileTest, BadFilesAreRefusedNamingThem) {
    const std::string good = json_text(small_polar_json());
    struct Case {
        const char* name;
        std::string text;
        const char* context;
    };
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() / 2), "parsing "},
        {"not UTF-8", "{\"format\": \"mrv-polar/1\", \"updated\": \"\xff\"}", "reading "},
        {"a byte-order mark", "\xEF\xBB\xBF" + good, "parsing "},
        {"nested too deep", std::string(200, '[') + std::string(200, ']'), "parsing "},
        {"trailing characters", good + "}", "parsing "},
        {"empty", "", "parsing "},
    };
    for (const Case& c : cases) {
        const auto r = read_text(c.text);
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error().message(), c.context + path()) << c.name << ": " << r.error().chain();
        // The context names only the file, so a cause must be there to say what is wrong with it.
        EXPECT_NE(r.error().cause(), nullptr) << c.name;
    }
}

TEST_F(PolarFileTest, MissingAndHugeFilesAreRefusedNamingThem) {
    const fs::path missing = dir_.path() / "boats" / "none.json";
    const auto r = read_polar_file(missing, "none");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "reading " + missing.string());
    EXPECT_NE(r.error().chain().find("No such file or directory"), std::string::npos);

    // Past the bound, before anything is read or parsed.
    const fs::path huge = write(std::string(kMaxRulesFileBytes + 1, ' '));
    const auto h = read_polar_file(huge, "imoca");
    ASSERT_FALSE(h.has_value());
    // 16 MiB is 16 * 1024 * 1024 = 16777216 bytes, and the file is one byte longer. Its blanks
    // would also fail to parse, so this message shows that the size is checked first.
    EXPECT_EQ(h.error().chain(), "reading " + huge.string() +
                                     ": the file holds 16777217 bytes, more than the 16 MiB a rules file may hold");
}

}  // namespace
}  // namespace mrv::boat
