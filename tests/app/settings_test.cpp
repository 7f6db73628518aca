// The settings file: what a start reads from it, how it is rewritten, and what refuses it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings.hpp"
#include "home_files.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using test_support::TempDir;

// Tests the settings functions directly on texts and temporary files, with no program running.
// settings_load reads a file, brings it to normal form and writes it back, so a good load is
// judged twice: by the record it returns and by the bytes it leaves. A bad file must give an error
// and stay untouched. The later tests cover the wording of errors through settings_read_file,
// which takes the text alone, then a failing settings_save and the escapes in the written text.
TEST(SettingsFile, LoadsNormalisesAndRewrites) {
    struct Case {
        std::string name;
        std::optional<std::string> file;  // none: no file
        // A case states just its differences from the defaults, so a changed default needs no edit
        // in the table.
        std::function<void(Settings&)> expect;  // from the defaults (normalised) to the expected record
    };
    // Values that can be mended are mended. Port 80 and 0 forecast days fall back to the defaults,
    // and 11 days become 16. The update channel must be exactly "beta"; "BETA" or "beta " gives
    // the default. The models are trimmed, lowered and kept once each, with gfs moved to the front
    // and the unknown name left in. An array gives the settings by position, and those past its
    // end keep their defaults.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, [](Settings&) {}},
        {"an empty object", "{}", [](Settings&) {}},
        {"an unknown key", R"({"colour": [1, {"x": null}], "welcomed": true})", [](Settings& s) { s.welcomed = true; }},
        {"dataDir of blanks, keepGfs null", R"({"dataDir": "  \t ", "keepGfs": null})", [](Settings&) {}},
        {"dataDir with blanks around", R"({"dataDir": " /srv/mrv\u00a0", "keepGfs": null})",
         [](Settings& s) {
             // The no-break space after the path is trimmed like any other blank. A null keepGfs
             // becomes true because a data folder is named; in the case above, where the folder is
             // blank, it stays at the default.
             s.data_dir = "/srv/mrv";
             s.keep_gfs = true;
         }},
        {"keepGfs false stays false", R"({"dataDir": "/srv/mrv", "keepGfs": false})",
         [](Settings& s) { s.data_dir = "/srv/mrv"; }},
        {"port 80", R"({"port": 80})", [](Settings&) {}},
        {"port 1024", R"({"port": 1024})", [](Settings& s) { s.port = 1024; }},
        {"forecastDays 0", R"({"forecastDays": 0})", [](Settings&) {}},
        {"forecastDays 11", R"({"forecastDays": 11})", [](Settings& s) { s.forecast_days = 16; }},
        {"forecastDays 16", R"({"forecastDays": 16})", [](Settings& s) { s.forecast_days = 16; }},
        {"an empty models array", R"({"models": []})", [](Settings&) {}},
        {"models by example", R"({"models": ["ECMWF-IFS", " gdps ", "", "GFS", "gdps", "nosuchmodel"]})",
         [](Settings& s) {
             s.models = {"gfs", "ecmwf-ifs", "gdps", "nosuchmodel"};
         }},
        {"beta stays", R"({"updateChannel": "beta"})", [](Settings& s) { s.update_channel = "beta"; }},
        {"BETA", R"({"updateChannel": "BETA"})", [](Settings&) {}},
        {"beta and a blank", R"({"updateChannel": "beta "})", [](Settings&) {}},
        {"another word", R"({"updateChannel": "nightly"})", [](Settings&) {}},
        {"keepDays 0", R"({"keepDays": 0})", [](Settings& s) { s.keep_days = 0; }},
        {"addresses trimmed", R"({"filesUrl": " http://a/ ", "updateUrl": "\n http://b \t"})",
         [](Settings& s) {
             s.files_url = "http://a/";
             s.update_url = "http://b";
         }},
        {"game sites, trimmed, lowered and once each",
         R"({"gameOrigins": [" https://Beta.Game.example", "", "https://beta.game.example", "x"]})",
         [](Settings& s) {
             // "x" is no origin and a PUT would refuse it, but the load keeps it and lets the
             // start go on.
             s.game_origins = {"https://beta.game.example", "x"};
         }},
        {"no game sites", R"({"gameOrigins": null})", [](Settings&) {}},
        {"the array form", R"([9000, null, false])",
         [](Settings& s) {
             s.port = 9000;
             s.fetch = false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("mrv-settings");
        const fs::path path = dir.path() / "settings.json";
        if (c.file) write_bytes(path, *c.file);
        // The defaults are normalised before the case's changes, as the load does with its own
        // record, so each change must be given in its final form.
        Settings expected = settings_default();
        settings_normalise(expected);
        c.expect(expected);
        auto loaded = settings_load(path);
        ASSERT_TRUE(loaded) << loaded.error().chain();
        EXPECT_EQ(*loaded, expected);
        // The file is rewritten even when there was none: the "no file" case ends with the
        // defaults on disk.
        EXPECT_EQ(read_bytes(path), settings_pretty(expected));
        // The new text is written beside the file and moved over it, so the temporary name must be
        // gone afterwards.
        EXPECT_FALSE(fs::exists(dir.path() / "settings.json.tmp"));
        auto reread = settings_deserialize(std::string_view(read_bytes(path)));
        ASSERT_TRUE(reread);
        EXPECT_EQ(*reread, expected) << "the rewritten file reads back as it was";
    }
}

TEST(SettingsFile, RefusesWhatItCannotReadAndLeavesTheFile) {
    struct Case {
        std::string name;
        std::string text;
        // An empty message matches any text, so such a case checks just the refusal and the path
        // at the start of the error.
        std::string message;  // within the error, after "reading {path}: "
    };
    // A port needs a whole number in plain digits: 8083.0 and 8.083e3 are refused though they
    // equal 8083. The value 65536 is refused outright, unlike 80, which the load replaces with the
    // default. In the array form the fourteenth value is one too many.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"white space only", " \n\t", ""},
        {"a byte-order mark", "\xEF\xBB\xBF{}", ""},
        {"not UTF-8", "{\"filesUrl\": \"\xff\"}", "stream did not contain valid UTF-8"},
        {"the same key twice", R"({"port": 9000, "port": 9001})", "port is written twice in the file: keep one"},
        {"port null", R"({"port": null})", ""},
        {"port -1", R"({"port": -1})", ""},
        {"port 65536", R"({"port": 65536})", ""},
        {"port 8083.0", R"({"port": 8083.0})", ""},
        {"port 8.083e3", R"({"port": 8.083e3})", ""},
        {"keepDays 3.5", R"({"keepDays": 3.5})", ""},
        {"a number among the models", R"({"models": ["gfs", 3]})", ""},
        {"text after the brace", R"({} x)", "trailing characters"},
        {"a number", "5", ""},
        {"fourteen values", "[8083, null, true, [], 3, null, 10, true, \"\", \"stable\", \"\", false, false, 1]",
         "trailing characters"},
        {"fetch null", R"({"fetch": null})", ""},
        {"game sites not in a list", R"({"gameOrigins": "https://a.example"})", "`gameOrigins`"},
        {"a game site that is no text", R"({"gameOrigins": [1]})", "`gameOrigins`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("mrv-settings");
        const fs::path path = dir.path() / "settings.json";
        write_bytes(path, c.text);
        auto loaded = settings_load(path);
        ASSERT_FALSE(loaded);
        const std::string chain = loaded.error().chain();
        EXPECT_TRUE(chain.starts_with("reading " + path.string() + ": ")) << chain;
        EXPECT_NE(chain.find(c.message), std::string::npos) << chain;
        // The refused text stays byte for byte, so a person's edits are still there to be mended.
        EXPECT_EQ(read_bytes(path), c.text);
    }
}

// What a person who edited the file reads: the setting and what it takes, where it is, never the
// reader's own terms.
TEST(SettingsFile, ErrorsNameTheSettingAndTheFix) {
    struct Case {
        std::string text;
        std::string message;  // the whole error after "reading {path}: "
    };
    // Columns count from 1 and point at the last character read. In {"port": "8083"} the value
    // fills columns 10 to 15, so the error says 15. For the repeated key it is the closing quote
    // of the second "port", at column 21.
    const std::vector<Case> cases = {
        {R"({"port": "8083"})", "port must be a whole number from 1024 to 65535 (at line 1 column 15)"},
        {R"({"port": 70000})", "port must be a whole number from 1024 to 65535 (at line 1 column 14)"},
        {R"({"port": -1})", "port must be a whole number from 1024 to 65535 (at line 1 column 11)"},
        {R"({"models": ["gfs", 3]})",
         R"(models must be a list of model names in quotes, such as ["gfs", "ecmwf-ifs"] (at line 1 column 20))"},
        {R"({"keepGfs": "yes"})", "keepGfs must be true, false or null (at line 1 column 17)"},
        {R"({"updateChannel": 1})", R"(updateChannel must be "stable" or "beta" (at line 1 column 19))"},
        {R"({"dataDir": 5})",
         "dataDir must be a folder's path in quotes, or null for the program's own folder (at "
         "line 1 column 13)"},
        {R"({"port": 9000, "port": 9001})", "port is written twice in the file: keep one (at line 1 column 21)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = settings_read_file(c.text);
        ASSERT_FALSE(read);
        // The whole text is compared, since this wording is what the person sees. There is no path
        // in it, because settings_read_file is given none.
        EXPECT_EQ(read.error().chain(), c.message);
    }
    // Text that is not JSON keeps the parser's word and says what to do.
    auto broken = settings_read_file("{\"port\": 9000,");
    ASSERT_FALSE(broken);
    const std::string chain = broken.error().chain();
    EXPECT_TRUE(chain.starts_with("the file is not valid JSON: ")) << chain;
    EXPECT_TRUE(chain.ends_with("; mend the file, or delete it to start with the default settings")) << chain;
    EXPECT_NE(chain.find("EOF while parsing a value at line 1 column 14"), std::string::npos) << chain;
}

TEST(SettingsFile, ASaveThatCannotReplaceTheFileFails) {
    TempDir dir("mrv-settings");
    // A folder in the file's place: the move over it fails, and the load with it.
    const fs::path path = dir.path() / "settings.json";
    fs::create_directories(path / "inside");
    auto saved = settings_save(settings_default(), path);
    ASSERT_FALSE(saved);
    // The message names the move, so writing the temporary file has worked and the failure lies in
    // the last step.
    EXPECT_TRUE(saved.error().chain().starts_with("moving " + (dir.path() / "settings.json.tmp").string() + " to " +
                                                  path.string() + ": "))
        << saved.error().chain();
}

TEST(SettingsFile, WritesTextsWithTheirEscapesOnly) {
    Settings s = settings_default();
    // One text with each kind of character: the quote, the backslash, the control character and
    // the tab must be escaped, while the slash and the accented letters stay as they are.
    s.files_url = "a\"b\\c\x01\ttête/é";
    const std::string text = settings_pretty(s);
    EXPECT_NE(text.find(R"("filesUrl": "a\"b\\c\u0001\ttête/é")"), std::string::npos) << text;
    // The compact form has no space at all, which holds here because none of the default values
    // contains one.
    EXPECT_EQ(settings_compact(settings_default()).find(' '), std::string::npos);
    EXPECT_FALSE(text.ends_with("\n"));
}

}  // namespace
}  // namespace mrv::app::test
