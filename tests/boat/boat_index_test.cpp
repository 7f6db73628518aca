/*
 * Runs read_boat_index against a boats.json written into a temporary directory and checks what
 * comes back, both the parsed entries and the error text. The helpers build a valid index around
 * one entry, and each refusal case spoils one detail of it. read() writes the text and hands over
 * only the directory, so every test also covers how the file is found. An error is a chain whose
 * outer message tells the stage, reading or parsing, and whose later links give the rule that was
 * broken.
 */
#include "boat/boat_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat_fixture.hpp"

namespace mrv::boat {
namespace {

using namespace testing_support;

// The edits below search for exact pieces of this text, spacing included, so reformatting it
// breaks them. It holds a null staminaCoefficient and leaves out weight and note, which lets one
// entry cover both ways for a value to be absent.
constexpr const char* kEntry = R"({"id": "imoca", "name": "IMOCA 60", "class": "IMOCA 60", "hull": "mono",
  "polarId": 4, "format": "current", "status": "current", "staminaCoefficient": null,
  "captured": "2026-04-29", "file": "boats/imoca.json"})";

// extra lands directly before the "boats" key, so it must end with its own comma. entry may hold
// several objects joined by commas.
std::string index_with(const std::string& entry, const std::string& extra = "") {
    return R"({"version": 1, "description": "d", "gameRules": "game/vr-v2.json", )" + extra + R"("boats": [)" + entry +
           "]}";
}

// The entry with one piece of text put in place of another.
std::string entry_with(const std::string& from, const std::string& to) {
    // If from does not occur, find gives npos and replace throws std::out_of_range, so a stale
    // pattern fails loudly and the case cannot pass on an unedited entry. Only the first match is
    // replaced.
    std::string e = kEntry;
    e.replace(e.find(from), from.size(), to);
    return e;
}

class BoatIndexTest : public ::testing::Test {
protected:
    Result<BoatIndex> read(const std::string& text) {
        write_file(dir_.path() / "boats.json", text);
        return read_boat_index(dir_.path());
    }
    [[nodiscard]] std::string path() const { return (dir_.path() / "boats.json").string(); }

    TempDir dir_;
};

TEST_F(BoatIndexTest, ReadsTheIndexAndItsEntriesInOrder) {
    const std::string second = R"({"id": "mini", "name": "Mini", "class": "Mini 6.50", "hull": "mono", "polarId": 5,
      "format": "legacy", "status": "old", "staminaCoefficient": 1.4, "weight": 1.2, "captured": null,
      "file": "elsewhere/mini.json", "note": "by hand"})";
    // The second entry fills the optional fields the first leaves empty and has a null captured,
    // so both states of each optional are seen.
    const auto r = read(index_with(std::string(kEntry) + ", " + second));
    ASSERT_TRUE(r.has_value()) << r.error().chain();
    EXPECT_EQ(r->version, 1u);
    EXPECT_EQ(r->description, "d");
    EXPECT_EQ(r->game_rules, "game/vr-v2.json");
    ASSERT_EQ(r->boats.size(), 2u);
    const BoatEntry& a = r->boats[0];
    EXPECT_EQ(a.id, "imoca");
    EXPECT_EQ(a.name, "IMOCA 60");
    EXPECT_EQ(a.class_name, "IMOCA 60");
    EXPECT_EQ(a.hull, "mono");
    EXPECT_EQ(a.polar_id, 4u);
    EXPECT_EQ(a.format, "current");
    EXPECT_EQ(a.status, "current");
    // A null key and a missing key both read as an empty optional: staminaCoefficient is null
    // here, weight is not there at all.
    EXPECT_FALSE(a.stamina_coefficient.has_value());
    EXPECT_FALSE(a.weight.has_value());
    EXPECT_EQ(a.captured, "2026-04-29");
    EXPECT_EQ(a.file, "boats/imoca.json");
    EXPECT_FALSE(a.note.has_value());
    const BoatEntry& b = r->boats[1];
    EXPECT_EQ(b.id, "mini");
    // Comparing an optional with a plain value holds only when it is set and equal, so no separate
    // has_value() check is needed.
    EXPECT_EQ(b.stamina_coefficient, 1.4);
    EXPECT_EQ(b.weight, 1.2);
    EXPECT_FALSE(b.captured.has_value());
    EXPECT_EQ(b.note, "by hand");
}

TEST_F(BoatIndexTest, UnknownKeysAreIgnoredAtEveryLevel) {
    const auto r = read(index_with(entry_with(R"("hull": "mono",)", R"("hull": "mono", "future": {"a": [1, 2]},)"),
                                   R"("schema": "v9", )"));
    ASSERT_TRUE(r.has_value()) << r.error().chain();
    EXPECT_EQ(r->boats.at(0).hull, "mono");
}

TEST_F(BoatIndexTest, RefusalsNameTheFileAndTheRule) {
    struct Case {
        const char* name;
        std::string text;
        const char* in_chain;
    };
    // 4294967296 is 2^32, one more than a u32 can hold, and 4.0 is refused because of how it is
    // written, though its value is whole. The cut at 60 characters falls inside the gameRules
    // string. The 300 nested arrays sit under an ignored key, which shows that skipped values
    // still count towards the depth limit.
    const std::vector<Case> cases = {
        {"a repeated key in an entry", index_with(entry_with(R"("id": "imoca",)", R"("id": "imoca", "id": "other",)")),
         "duplicate field `id`"},
        {"a repeated key in the index", index_with(kEntry, R"("gameRules": "game/vr-v1.json", )"),
         "duplicate field `gameRules`"},
        {"no file", index_with(entry_with(R"(, "file": "boats/imoca.json")", "")), "missing field `file`"},
        {"no polar id", index_with(entry_with(R"("polarId": 4, )", "")), "missing field `polarId`"},
        {"no boats", R"({"version": 1, "gameRules": "game/vr-v2.json"})", "missing field `boats`"},
        {"a negative polar id", index_with(entry_with(R"("polarId": 4)", R"("polarId": -1)")), "expected u32"},
        {"a fractional polar id", index_with(entry_with(R"("polarId": 4)", R"("polarId": 4.5)")), "expected u32"},
        {"a polar id beyond 32 bits", index_with(entry_with(R"("polarId": 4)", R"("polarId": 4294967296)")),
         "expected u32"},
        {"a polar id written 4.0", index_with(entry_with(R"("polarId": 4)", R"("polarId": 4.0)")), "expected u32"},
        {"a null id", index_with(entry_with(R"("id": "imoca")", R"("id": null)")), "boats[0].id"},
        {"cut short", index_with(kEntry).substr(0, 60), "EOF while parsing"},
        {"nested too deep under an ignored key",
         index_with(kEntry, R"("deep": )" + std::string(300, '[') + std::string(300, ']') + ", "),
         "recursion limit exceeded"},
        {"trailing characters", index_with(kEntry) + " x", "trailing characters"},
    };
    for (const Case& c : cases) {
        const auto r = read(c.text);
        ASSERT_FALSE(r.has_value()) << c.name;
        // The outer message must match exactly, while the rule is only searched for in the chain,
        // since the parser's text around it may vary.
        EXPECT_EQ(r.error().message(), "parsing " + path()) << c.name;
        EXPECT_NE(r.error().chain().find(c.in_chain), std::string::npos) << c.name << ": " << r.error().chain();
    }
}

TEST_F(BoatIndexTest, UnreadableIndexIsRefusedNamingIt) {
    const auto missing = read_boat_index(dir_.path() / "nowhere");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().chain(), "reading " + (dir_.path() / "nowhere" / "boats.json").string() +
                                           ": No such file or directory (os error 2)");

    // The byte C3 opens a two-byte UTF-8 sequence, but 28 is a plain "(" and cannot continue it.
    // The pattern reaches on to "hull", so it hits the class value and not the name. The failure
    // belongs to reading, before any JSON is parsed.
    const auto bytes = read(index_with(entry_with("IMOCA 60\", \"hull", "IMOCA \xc3\x28\", \"hull")));
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error().chain(), "reading " + path() + ": stream did not contain valid UTF-8");

    // 17 MiB of blanks must fail under "reading", not under "parsing": the refusal comes before
    // the text reaches the parser.
    const auto huge = read(std::string(17u * 1024 * 1024, ' '));
    ASSERT_FALSE(huge.has_value());
    EXPECT_EQ(huge.error().message(), "reading " + path());
}

}  // namespace
}  // namespace mrv::boat
