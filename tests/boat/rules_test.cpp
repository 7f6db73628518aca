/*
 * Builds rules directories in temporary folders and checks what load_rules returns or refuses. The
 * index, boats.json, names the game rules file and each boat's id, polar id and polar file;
 * load_rules reads them all into one result, in which boat_by_id then looks boats up. The tests
 * cover a sound load, an empty index, a game rules name that overrides the index, and directories
 * with one thing spoiled. Most refusals are compared as whole chains, outer context first, so a
 * change of wording or nesting shows up here.
 */
#include "boat/rules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/text_file.hpp"
#include "boat_fixture.hpp"

namespace mrv::boat {
namespace {

using namespace testing_support;

// GoogleTest builds a new fixture object for each test, so each has its own dir_ and files written
// by one test cannot reach another.
class RulesTest : public ::testing::Test {
protected:
    [[nodiscard]] const fs::path& dir() const { return dir_.path(); }
    // Gives a path as the refusals quote it: the rules directory joined with the relative name.
    [[nodiscard]] std::string at(const std::string& relative) const { return (dir() / relative).string(); }

    TempDir dir_;
};

TEST_F(RulesTest, LoadsEveryBoatOfTheIndex) {
    // The two ids differ only in case and carry different polar ids, 4 and 6, so a lookup that
    // folded case would be caught by the polar id it returns.
    write_rules_dir(dir(), {{"imoca", 4, "boats/imoca.json"}, {"Imoca", 6, "other/imoca6.json"}});
    const auto rules = load_rules(dir(), std::nullopt);
    ASSERT_TRUE(rules.has_value()) << rules.error().chain();
    EXPECT_EQ(rules->dir, dir());
    EXPECT_EQ(rules->game_rules_file, "game/vr-v2.json");
    EXPECT_EQ(rules->game_rules->version, "vr-v2");
    ASSERT_EQ(rules->index.boats.size(), 2u);
    ASSERT_EQ(rules->boats.size(), 2u);
    // Ids are exact: a boat differing only in case is another boat.
    const BoatPtr lower = boat_by_id(*rules, "imoca");
    const BoatPtr upper = boat_by_id(*rules, "Imoca");
    // ASSERT, because the lines below dereference both pointers.
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(lower->polar_id, 4u);
    EXPECT_EQ(upper->polar_id, 6u);
    EXPECT_EQ(lower->label, "imoca");
    EXPECT_EQ(lower->entry.file, "boats/imoca.json");
    // Both boats must carry the game rules of the result itself, so that a boat and the rules it
    // was loaded with cannot disagree.
    EXPECT_EQ(lower->game_rules, rules->game_rules);
    EXPECT_EQ(upper->game_rules, rules->game_rules);
    // The boat keeps the polar file's text exactly as it stands on disk, not a form written back
    // from the parsed values.
    EXPECT_EQ(lower->polar_text->text, read_text_file(dir() / "boats" / "imoca.json").value());
    EXPECT_EQ(boat_by_id(*rules, "IMOCA"), nullptr);
    EXPECT_EQ(boat_by_id(*rules, ""), nullptr);
}

// An index without boats is valid: the load succeeds, the game rules are still read, and a lookup
// gives null instead of an error.
TEST_F(RulesTest, AnEmptyIndexLoadsWithItsGameRules) {
    write_rules_dir(dir(), {});
    const auto rules = load_rules(dir(), std::nullopt);
    ASSERT_TRUE(rules.has_value()) << rules.error().chain();
    EXPECT_TRUE(rules->boats.empty());
    EXPECT_EQ(rules->game_rules->version, "vr-v2");
    EXPECT_EQ(boat_by_id(*rules, "imoca"), nullptr);
}

// The name is trimmed first. A blank one leaves the index's choice in force, a bare one such as
// house becomes game/house.json, and one ending in .json is taken as a path under the rules
// directory.
TEST_F(RulesTest, TheGameRulesOverride) {
    write_rules_dir(dir(), {{"imoca", 4, "boats/imoca.json"}});
    // All three files hold the vr-v1 rules, so the version expected below comes from the content
    // and not from the file's name.
    write_file(dir() / "custom" / "rules.json", kGameRulesV1);
    write_file(dir() / "game" / "house.json", kGameRulesV1);
    // The name x finds this file, while x.json, taken as a path, must fail instead of falling back
    // to it.
    write_file(dir() / "game" / "x.json", kGameRulesV1);
    struct Case {
        std::optional<std::string_view> name;
        const char* file;
        const char* version;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "game/vr-v2.json", "vr-v2"},
        {"", "game/vr-v2.json", "vr-v2"},
        {"  \t ", "game/vr-v2.json", "vr-v2"},
        {"vr-v1", "game/vr-v1.json", "vr-v1"},
        {" vr-v1\n", "game/vr-v1.json", "vr-v1"},
        {"house", "game/house.json", "vr-v1"},
        {"custom/rules.json", "custom/rules.json", "vr-v1"},
        {"x.json", "x.json", ""},  // a path, under the rules directory, where there is none
        {".json", ".json", ""},
        {"x", "game/x.json", "vr-v1"},
    };
    for (const Case& c : cases) {
        const auto rules = load_rules(dir(), c.name);
        // An empty version marks a case that must be refused, with file giving the path that could
        // not be read.
        if (*c.version == '\0') {
            ASSERT_FALSE(rules.has_value()) << c.file;
            // message() is the outermost step alone; chain() would add the cause after it.
            EXPECT_EQ(rules.error().message(), "reading " + at(c.file));
            continue;
        }
        ASSERT_TRUE(rules.has_value()) << c.file << ": " << rules.error().chain();
        EXPECT_EQ(rules->game_rules_file, c.file);
        EXPECT_EQ(rules->game_rules->version, c.version) << c.file;
    }
    // The stamina coefficient follows the game rules chosen: vr-v1 knows the boat by its class.
    EXPECT_EQ(boat_by_id(*load_rules(dir(), "vr-v1"), "imoca")->stamina_source, "class");
    EXPECT_EQ(boat_by_id(*load_rules(dir(), "vr-v1"), "imoca")->stamina_coefficient, 1.3f);
    EXPECT_EQ(boat_by_id(*load_rules(dir(), std::nullopt), "imoca")->stamina_source, "polarId");
}

// Each case starts from a sound directory with the boats imoca and mini, spoils one thing and
// expects the full chain. The expected text is a function of the directory, since the temporary
// path is known only once the case runs.
TEST(LoadRules, RefusalsNameTheBoatAndTheFile) {
    using Spoil = std::function<void(const fs::path&)>;
    using Chain = std::function<std::string(const fs::path&)>;
    struct Case {
        const char* name;
        Spoil spoil;
        Chain chain;
    };
    auto at = [](const fs::path& d, const char* relative) { return (d / relative).string(); };
    const std::vector<Case> cases = {
        {"the polar ids differ",
         [](const fs::path& d) { write_file(d / "boats" / "mini.json", json_text(small_polar_json(7))); },
         [](const fs::path&) { return std::string("boat mini: the index says polar id 5 but its file says 7"); }},
        {"one id twice, both polars sound",
         [](const fs::path& d) {
             // Both entries agree with the polar ids in their files, 4 and 5, so the repeated id
             // is the only fault left to report.
             write_file(d / "boats.json",
                        index_text({{"imoca", 4, "boats/imoca.json"}, {"imoca", 5, "boats/mini.json"}}));
         },
         [](const fs::path&) { return std::string("boat id imoca appears twice in the index"); }},
        {"a polar file missing", [](const fs::path& d) { fs::remove(d / "boats" / "mini.json"); },
         [&](const fs::path& d) {
             // The path appears twice, once from the boat's context and once from the read that
             // failed. Error 2 is ENOENT on Linux.
             return "boat mini (" + at(d, "boats/mini.json") + "): reading " + at(d, "boats/mini.json") +
                    ": No such file or directory (os error 2)";
         }},
        {"a polar file of another kind", [](const fs::path& d) { write_file(d / "boats" / "mini.json", "[]"); },
         [&](const fs::path& d) {
             // An empty array is valid JSON, so the refusal comes from the check of the top-level
             // format, not from the parser.
             return "boat mini (" + at(d, "boats/mini.json") + "): " + at(d, "boats/mini.json") +
                    " is not a mrv-polar/1 file (its top-level \"format\" must be \"mrv-polar/1\"; the boats packaged "
                    "under rules/boats show the whole form)";
         }},
        {"a polar that fails its checks",
         [](const fs::path& d) {
             auto doc = small_polar_json(5);
             // The format is still right here; the check of a value refuses the file, and the
             // chain gives both the boat and its path.
             doc["maxSpeed"] = -1;
             write_file(d / "boats" / "mini.json", json_text(doc));
         },
         [&](const fs::path& d) { return "boat mini (" + at(d, "boats/mini.json") + "): maxSpeed must be positive"; }},
        {"a polar that does not build",
         [](const fs::path& d) {
             auto doc = small_polar_json(5);
             // This file gets through reading and fails only when the boat is built from it, so
             // the refusal names the boat without the path.
             doc["penalties"]["tack"].erase("pro");
             write_file(d / "boats" / "mini.json", json_text(doc));
         },
         [](const fs::path&) { return std::string("boat mini: current format without std and pro timers"); }},
        {"the game rules missing", [](const fs::path& d) { fs::remove(d / "game" / "vr-v2.json"); },
         [&](const fs::path& d) {
             return "reading " + at(d, "game/vr-v2.json") + ": No such file or directory (os error 2)";
         }},
        {"the index missing", [](const fs::path& d) { fs::remove(d / "boats.json"); },
         [&](const fs::path& d) {
             return "reading " + at(d, "boats.json") + ": No such file or directory (os error 2)";
         }},
        {"an empty game rules path", [](const fs::path& d) { write_file(d / "boats.json", index_text({}, "")); },
         [&](const fs::path& d) { return "reading " + at(d, "") + ": Is a directory (os error 21)"; }},
    };
    for (const Case& c : cases) {
        // A new directory for each case, so that one case's damage is not carried into the next.
        TempDir dir;
        write_rules_dir(dir.path(), {{"imoca", 4, "boats/imoca.json"}, {"mini", 5, "boats/mini.json"}});
        c.spoil(dir.path());
        const auto rules = load_rules(dir.path(), std::nullopt);
        ASSERT_FALSE(rules.has_value()) << c.name;
        EXPECT_EQ(rules.error().chain(), c.chain(dir.path())) << c.name;
    }
}

}  // namespace
}  // namespace mrv::boat
