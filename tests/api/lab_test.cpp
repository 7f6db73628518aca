/*
 * Follows lab plugins from the check of a path's text, through reading plugin.json and listing the
 * plugin folders, to serving their files over HTTP. Each test works in temporary directories, and
 * the last runs a served router whose configuration add_lab fills in. The same rule runs through
 * them all: a manifest entry or a requested file must stay inside its plugin's folder.
 */
#include "api/files/lab_plugins.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/game_fixture.hpp"
#include "fixture_lab.hpp"

namespace mrv::api::test {
namespace {

// The check looks at the text alone and decodes nothing, so "a%2e/b" passes as an ordinary name.
// Empty segments, "." and ".." segments, a leading or trailing slash and backslashes are refused.
TEST(LabPaths, SafeRelativePath) {
    const std::pair<const char*, bool> cases[] = {
        {"index.js", true}, {"sub/x.js", true}, {"a%2e/b", true},   {"c:x.js", true},   {"", false},
        {"../x.js", false}, {"/x.js", false},   {"a//b.js", false}, {"a\\b.js", false}, {"./x.js", false},
        {"a/", false},      {"a/../b", false},  {"..", false},
    };
    for (const auto& [path, safe] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(safe_relative_path(path), safe);
    }
}

TEST(LabManifest, Checks) {
    struct Case {
        const char* name;
        const char* manifest;
        // Empty when the manifest is accepted; otherwise the whole message, compared exactly.
        std::optional<std::string> error;
    };
    // The host must be a whole, non-negative JSON number: the text "1", -1 and 1.5 all get the
    // same message. The entry is quoted with JSON escapes, so one backslash in the path shows as
    // two in the message.
    const Case cases[] = {
        {"good", R"({"entry":"index.js","host":1})", std::nullopt},
        {"host as text", R"({"entry":"index.js","host":"1"})", "plugin.json: no host version"},
        {"host -1", R"({"entry":"index.js","host":-1})", "plugin.json: no host version"},
        {"host 1.5", R"({"entry":"index.js","host":1.5})", "plugin.json: no host version"},
        {"entry ../x.js", R"({"entry":"../x.js","host":1})",
         "plugin.json: the entry \"../x.js\" is not a path inside the plugin's folder"},
        {"entry /x.js", R"({"entry":"/x.js","host":1})",
         "plugin.json: the entry \"/x.js\" is not a path inside the plugin's folder"},
        {"entry a//b.js", R"({"entry":"a//b.js","host":1})",
         "plugin.json: the entry \"a//b.js\" is not a path inside the plugin's folder"},
        {"entry a\\b.js", R"({"entry":"a\\b.js","host":1})",
         "plugin.json: the entry \"a\\\\b.js\" is not a path inside the plugin's folder"},
        {"entry ./x.js", R"({"entry":"./x.js","host":1})",
         "plugin.json: the entry \"./x.js\" is not a path inside the plugin's folder"},
        {"entry sub/x.js", R"({"entry":"sub/x.js","host":1})", std::nullopt},
        {"an array", R"([1,2])", "plugin.json: no entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so no manifest is left over from the one before.
        TempDir lab;
        write_bytes(lab.path() / "p" / "plugin.json", c.manifest);
        EXPECT_EQ(read_plugin_manifest(lab.path(), "p").error, c.error);
    }
    TempDir lab;
    // Invalid JSON and a folder without plugin.json must each give an error and not throw. Only
    // the prefix is checked, which leaves the rest of the wording free.
    write_bytes(lab.path() / "broken" / "plugin.json", "{");
    const auto broken = read_plugin_manifest(lab.path(), "broken");
    ASSERT_TRUE(broken.error);
    EXPECT_TRUE(broken.error->starts_with("plugin.json: ")) << *broken.error;
    fs::create_directories(lab.path() / "empty");
    EXPECT_TRUE(read_plugin_manifest(lab.path(), "empty").error->starts_with("plugin.json: "));
}

TEST(LabListing, FixtureFolderAndLinks) {
    TempDir lab;
    ASSERT_TRUE(fixture::write_lab(lab.path()));
    TempDir elsewhere;
    write_bytes(elsewhere.path() / "plugin.json", R"({"entry":"a.js","host":1})");
    // A plugin folder may itself be a link: it is listed under the link's name, "linked", with the
    // manifest of the folder it points to.
    fs::create_directory_symlink(elsewhere.path(), lab.path() / "linked");
    const auto listed = lab_json(lab_listing(lab.path()));
    // A folder with a bad name stays in the list with an error in place of its details, so one bad
    // plugin does not hide the others. Fields absent from a manifest, such as the title of
    // "linked", are left out.
    EXPECT_EQ(
        listed.dump(),
        R"({"host":1,"plugins":[{"name":"Bad","error":"a plugin's name is lower-case letters, digits and dashes"},)"
        R"({"name":"good-one","title":"Good one","version":"1.0.0","entry":"index.js","host":1,"icon":"icon.svg"},)"
        R"({"name":"linked","entry":"a.js","host":1}]})");
    // No lab configured and a lab directory that does not exist both give an empty list, not an
    // error.
    EXPECT_EQ(lab_json(lab_listing(std::nullopt)).dump(), R"({"host":1,"plugins":[]})");
    EXPECT_EQ(lab_json(lab_listing(lab.path() / "none")).dump(), R"({"host":1,"plugins":[]})");
}

// A lab beside the data directory, and a file outside the lab that a link in a plugin points to.
void add_lab(ApiConfig& config) {
    const fs::path root = config.data_dir.parent_path();
    if (auto w = fixture::write_lab(root / "lab"); !w) ADD_FAILURE() << w.error().chain();
    write_bytes(root / "secret", "secret");
    // Must follow write_lab, which makes the good-one folder the link is put in.
    fs::create_symlink(root / "secret", root / "lab" / "good-one" / "out.js");
    config.lab_dir = root / "lab";
}

TEST(LabFiles, ServedInsideThePluginOnly) {
    const ServedRouter served(kNow, {.runs = false}, add_lab);
    struct Case {
        const char* path;
        long status;
    };
    // The paths try to leave the folder plainly, percent-encoded once, encoded twice, with an
    // encoded slash and through the link; the others are a missing file, an encoded zero byte and
    // a plugin with a refused name.
    const Case cases[] = {
        {"/api/lab/good-one/index.js", 200},        {"/api/lab/good-one/../secret", 404},
        {"/api/lab/good-one/%2e%2e/secret", 404},   {"/api/lab/good-one/%252e%252e/secret", 404},
        {"/api/lab/good-one/%2e%2e%2fsecret", 404}, {"/api/lab/good-one/out.js", 404},
        {"/api/lab/good-one/missing.js", 404},      {"/api/lab/good-one/index.js%00", 404},
        {"/api/lab/Bad/plugin.json", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // path_as_is sends the path as written; otherwise the client could shorten
        // "good-one/../secret" to "secret" and the server would never see the dots. Gzip is
        // offered to show that the file still comes back unencoded.
        const auto answer = fetch(served.port(), Call{.method = "GET",
                                                      .path = c.path,
                                                      .headers = {"Accept-Encoding: gzip"},
                                                      .body = std::nullopt,
                                                      .path_as_is = true});
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(answer.header("Cache-Control"), "no-cache");
            EXPECT_FALSE(answer.header("Content-Encoding"));
            EXPECT_EQ(answer.body, "export default function start() {}\n");
        } else {
            // A refused file has an empty body, unlike the JSON error of an unknown endpoint
            // below.
            EXPECT_EQ(answer.body, "");
        }
    }
    // A plugin's folder without a file names no route at all: the API's unknown endpoint.
    const auto folder = get(served.port(), "/api/lab/good-one/");
    EXPECT_EQ(folder.status, 404);
    EXPECT_EQ(folder.body, R"({"error":"no such endpoint: /api/lab/good-one/"})");
    const auto listing = get(served.port(), "/api/lab", {"Accept-Encoding: gzip"});
    EXPECT_EQ(listing.status, 200);
    EXPECT_FALSE(listing.header("Content-Encoding"));
}

}  // namespace
}  // namespace mrv::api::test
