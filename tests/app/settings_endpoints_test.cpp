// The settings and application endpoints of the running program, asked over loopback: GET and
// PUT /api/settings, GET /api/app, and the window's endpoints, which headless have no window.
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "home_files.hpp"
#include "program_calls.hpp"
#include "program_process.hpp"
#include "support/free_ports.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using nlohmann::json;
using test_support::Answer;
using test_support::Call;
using test_support::fetch;
using test_support::free_ports;
using test_support::TempDir;

// A program on its own home, started with the given settings file (its port added: one free
// now, so that it gets the port it wants).
struct Started {
    // The order of the members matters: home is built from dir's path, and destruction runs
    // backwards, so the program goes before the folder it works in is removed.
    TempDir dir;
    Home home{dir.path()};
    // A pointer, because the program can be started only after the constructor's body has written
    // the settings file.
    std::unique_ptr<ProgramProcess> program;
    std::uint16_t wanted = free_ports();
    std::uint16_t port = 0;

    // Takes the settings by value to add the port to them. A port of 0 means the program never
    // reported one. Google Test's fatal assertions cannot be used in a constructor, so the failure
    // is only recorded here and each test checks the port itself before going on.
    explicit Started(json settings) {
        settings["port"] = wanted;
        write_bytes(home.settings(), settings.dump());
        program = std::make_unique<ProgramProcess>(program_environment(home));
        port = program->port().value_or(0);
        EXPECT_EQ(port, wanted) << program->err();
    }

    // The headers are a copy to which the Host header is added, and the JSON header when there is
    // a body. A caller's own headers, such as a foreign Origin, come first and are kept.
    Answer call(const std::string& method, const std::string& path, std::optional<std::string> body = {},
                std::vector<std::string> headers = {}) const {
        headers.push_back(host(port));
        if (body) headers.push_back(kJson);
        return fetch(port, Call{.method = method, .path = path, .headers = headers, .body = std::move(body)});
    }
    Answer put(const std::string& body) const { return call("PUT", "/api/settings", body); }
    // What the running program holds, as against file(), which reads the disk. Tests compare the
    // two to see that memory and file agree.
    json saved() const { return json::parse(call("GET", "/api/settings").body); }
    json file() const { return json::parse(read_bytes(home.settings())); }
};

// The "applied" part of an answer when a change sets nothing going in the running program. It is
// the default expectation of ok().
const json kNothingApplied = json::parse(R"({"added":[],"removed":[],"steps":false,"keepDays":false})");

// One PUT of a case: the body, the status and what the answer holds.
struct Put {
    std::string body;
    long status = 200;
    json applied = kNothingApplied;  // checked on 200
    bool restart = false;  // checked on 200
    std::string error;  // checked otherwise: the start of the error text
};

Put ok(std::string body, json applied = kNothingApplied, bool restart = false) {
    return Put{std::move(body), 200, std::move(applied), restart, ""};
}
// The applied and restart values are placeholders here, since the loop looks at them only when the
// status is 200.
Put refused(std::string body, long status, std::string error) {
    return Put{std::move(body), status, json(), false, std::move(error)};
}

// The PUTs of a case go to one program in order, so each starts from the settings the one before
// it left. The saved settings are checked after the last.
struct PutCase {
    std::string name;
    json settings;  // the file at start (its port is the case's own)
    std::vector<Put> puts;
    // What the saved settings then hold (key by key), and whether the file must be unchanged.
    json expect_saved = json::object();
    bool file_unchanged = false;
};

TEST(SettingsEndpoints, PutByTable) {
    // The usual starting point: with the fetch loop on, one model and 10 days, a change of models
    // or length shows up in "applied".
    const json fetching = {{"fetch", true}, {"models", {"gfs"}}, {"forecastDays", 10}};
    const std::string bad_body = "the body must be a JSON object of settings";
    // A value of the right type but out of range is mended, one of the wrong type is refused: port
    // 80 is saved as 8083, while "9000" in quotes gets a 400. In the long models case, swapping
    // gdps and icon-eu saves the new order but reports nothing applied, and going from 10 to 16
    // days sets "steps". Turning fetch off asks for a restart, and turning it on again, as it was
    // at start, takes that back.
    const std::vector<PutCase> cases = {
        {"welcomed alone", fetching, {ok(R"({"welcomed":true})")}, {{"welcomed", true}, {"models", {"gfs"}}}},
        {"an empty object", fetching, {ok("{}")}, {{"welcomed", false}}},
        {"an array", fetching, {refused("[1,2]", 400, bad_body)}, json::object(), true},
        {"a text", fetching, {refused(R"("port")", 400, bad_body)}, json::object(), true},
        {"a number", fetching, {refused("12", 400, bad_body)}, json::object(), true},
        {"null", fetching, {refused("null", 400, bad_body)}, json::object(), true},
        {"port as a text", fetching, {refused(R"({"port":"9000"})", 400, "bad settings: ")}, json::object(), true},
        {"port 80", fetching, {ok(R"({"port":80})", kNothingApplied, true)}, {{"port", 8083}}},
        {"a key that is not a setting", fetching, {ok(R"({"colour":"red","welcomed":true})")}, {{"welcomed", true}}},
        {"dataDir null keeps keepGfs",
         {{"keepGfs", true}, {"fetch", false}},
         {ok(R"({"dataDir":null})")},
         {{"keepGfs", true}, {"dataDir", nullptr}}},
        {"models added, removed, reordered, and the forecast's length, with the fetch loop on",
         fetching,
         {ok(R"({"models":["gfs","ecmwf-ifs"]})",
             json::parse(R"({"added":["ecmwf-ifs"],"removed":[],"steps":false,"keepDays":false})")),
          ok(R"({"models":["gfs"]})",
             json::parse(R"({"added":[],"removed":["ecmwf-ifs"],"steps":false,"keepDays":false})")),
          ok(R"({"models":["gfs","gdps","icon-eu"]})",
             json::parse(R"({"added":["gdps","icon-eu"],"removed":[],"steps":false,"keepDays":false})")),
          ok(R"({"models":["gfs","icon-eu","gdps"]})", kNothingApplied),
          ok(R"({"forecastDays":16})", json::parse(R"({"added":[],"removed":[],"steps":true,"keepDays":false})"))},
         {{"models", {"gfs", "icon-eu", "gdps"}}, {"forecastDays", 16}}},
        {"fetch false with new models",
         fetching,
         {ok(R"({"fetch":false,"models":["gfs","gdps"]})", kNothingApplied, true),
          ok(R"({"fetch":true})", kNothingApplied, false)},
         {{"models", {"gfs", "gdps"}}, {"fetch", true}}},
        {"the fetch loop off since start",
         {{"fetch", false}, {"models", {"gfs"}}},
         {ok(R"({"models":["gfs","ecmwf-ifs"]})", kNothingApplied, false)},
         {{"models", {"gfs", "ecmwf-ifs"}}}},
        {"a new unknown model",
         fetching,
         {refused(R"({"models":["gfs","nowhere"]})", 400, "unknown model nowhere")},
         {{"models", {"gfs"}}},
         true},
        {"an unknown id already saved, with another change",
         {{"fetch", true}, {"models", {"gfs", "nowhere"}}},
         {ok(R"({"models":["gfs","nowhere","ecmwf-ifs"]})",
             json::parse(R"({"added":["ecmwf-ifs"],"removed":[],"steps":false,"keepDays":false})")),
          ok(R"({"welcomed":true})")},
         {{"models", {"gfs", "nowhere", "ecmwf-ifs"}}, {"welcomed", true}}},
    };

    for (const PutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Started program(c.settings);
        // Moves on to the next case when the program got no port; the constructor has already
        // recorded that failure.
        if (!program.port) continue;
        // Read after the start, not before, because loading the settings rewrites the file in
        // normal form.
        const std::string before = read_bytes(program.home.settings());
        for (const Put& put : c.puts) {
            SCOPED_TRACE(put.body);
            const Answer answer = program.put(put.body);
            EXPECT_EQ(answer.status, put.status) << answer.body;
            const json reply = body_of(answer);
            if (put.status == 200) {
                // A key missing from the reply reads as null through the default, so it fails the
                // comparison instead of throwing.
                EXPECT_EQ(reply.value("applied", json()), put.applied);
                EXPECT_EQ(reply.value("restart", json()), put.restart);
                // The answer's settings are the saved ones, and the file holds them.
                EXPECT_EQ(reply.value("settings", json()), program.saved());
                // Compared as parsed JSON, so the file's layout and key order play no part.
                EXPECT_EQ(program.file(), program.saved());
            } else {
                // Matching the start is enough: a case can give "bad settings: " and leave the
                // parser's detail open.
                EXPECT_TRUE(reply.value("error", std::string()).starts_with(put.error)) << answer.body;
            }
        }
        const json saved = program.saved();
        // Only the keys a case names are checked, since others, such as the port, differ from run
        // to run.
        for (const auto& [key, value] : c.expect_saved.items()) EXPECT_EQ(saved.value(key, json()), value) << key;
        // One case sends this unknown key along with a real setting. It must be dropped without
        // spoiling the rest of that PUT.
        EXPECT_FALSE(saved.contains("colour"));
        if (c.file_unchanged) {
            EXPECT_EQ(read_bytes(program.home.settings()), before);
        }
    }
}

// A data folder that a start could not use, or a site that is no origin, is refused with the
// reason, and the file stays byte for byte as it was.
TEST(SettingsEndpoints, RefusesADataDirOrAGameSiteThatCannotBeUsed) {
    Started program(json{{"fetch", false}});
    ASSERT_TRUE(program.port);
    const fs::path root = program.dir.path();
    // An ordinary file, used by two cases: as the data folder itself and as the parent of one.
    write_bytes(root / "a-file", "x");
    struct Case {
        std::string name;
        json body;
        std::string error;  // within the message
    };
    // The NUL case passes the length 8 because the literal would otherwise end at the NUL, leaving
    // just "/tmp/a". The long path comes to 1,048,577 bytes, far over the 4095 allowed, while the
    // 256-byte name sits in a path of ordinary length, so it is the single name that is refused.
    const std::vector<Case> cases = {
        {"a NUL", {{"dataDir", std::string("/tmp/a\0b", 8)}}, "holds a NUL character"},
        {"a relative path", {{"dataDir", "data/here"}}, "is not a full path"},
        {"a home-relative path", {{"dataDir", "~/data"}}, "is not a full path"},
        {"a path of 1 MB", {{"dataDir", "/" + std::string(1 << 20, 'a')}}, "bytes long: this system allows 4095"},
        {"a name of 256 bytes", {{"dataDir", (root / std::string(256, 'n')).string()}}, "a name of 256 bytes"},
        {"under a file", {{"dataDir", (root / "a-file" / "data").string()}}, "cannot be created: Not a directory"},
        {"a file", {{"dataDir", (root / "a-file").string()}}, "cannot be created"},
        {"a star among the game's sites", {{"gameOrigins", {"*"}}}, "is not a site's origin"},
        {"null as a game site", {{"gameOrigins", {"https://ok.example", "null"}}}, "is not a site's origin"},
        {"a site with a path", {{"gameOrigins", {"https://game.example/play"}}}, "is not a site's origin"},
        {"sites not in a list", {{"gameOrigins", "https://game.example"}}, "bad settings: "},
    };
    // One baseline serves the whole table, since a refusal must change nothing. If a bad value
    // were saved, the cases after it would fail as well.
    const std::string file = read_bytes(program.home.settings());
    const json saved = program.saved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = program.put(c.body.dump());
        EXPECT_EQ(answer.status, 400) << answer.body.substr(0, 300);
        const std::string error = body_of(answer).value("error", std::string());
        // Searched for anywhere in the message, because the expected part need not stand at its
        // start.
        EXPECT_NE(error.find(c.error), std::string::npos) << error.substr(0, 300);
        EXPECT_LT(error.size(), 1000u) << "a long path is not echoed";
        EXPECT_EQ(read_bytes(program.home.settings()), file);
        EXPECT_EQ(program.saved(), saved);
    }

    // A folder that can be made is made, and saved.
    const fs::path wanted = root / "new" / "data";
    // Neither "new" nor "data" exists yet, so the missing parent has to be made too.
    const Answer made = program.put(json{{"dataDir", wanted.string()}}.dump());
    EXPECT_EQ(made.status, 200) << made.body;
    EXPECT_TRUE(fs::is_directory(wanted));
    EXPECT_EQ(program.saved().value("dataDir", json()), wanted.string());

    // Added game sites are kept in normal form and wait for the next start.
    const Answer sites = program.put(R"({"gameOrigins":[" https://Beta.Game.example ","https://beta.game.example"]})");
    EXPECT_EQ(sites.status, 200) << sites.body;
    EXPECT_EQ(body_of(sites).value("restart", json()), true);
    // The two entries sent become one: the first loses its blanks and its capitals and is then
    // equal to the second.
    EXPECT_EQ(program.file().value("gameOrigins", json()), json({"https://beta.game.example"}));
}

// A folder saved before that cannot be used never blocks other changes.
TEST(SettingsEndpoints, ASavedUnusableDataDirDoesNotBlockOtherChanges) {
    // A relative path is refused in a PUT, yet here it stands in the file at start, and the
    // program must still come up and answer.
    Started program(json{{"fetch", false}, {"dataDir", "relative/data"}});
    ASSERT_TRUE(program.port);
    const Answer answer = program.put(R"({"welcomed":true})");
    EXPECT_EQ(answer.status, 200) << answer.body;
    // The unusable value is kept as it was written, neither dropped nor replaced by the default
    // folder.
    EXPECT_EQ(program.file().value("dataDir", json()), "relative/data");
}

// Whether a restart is needed is judged against the settings the program started with, and both
// the PUT's answer and GET /api/app report it.
TEST(SettingsEndpoints, ARestartIsNeededForAPortOrADataDirAtStart) {
    Started program(json{{"fetch", false}});
    ASSERT_TRUE(program.port);
    EXPECT_EQ(program.put(R"({"port":9000})").status, 200);
    const json app = body_of(program.call("GET", "/api/app"));
    EXPECT_EQ(app.value("restart", json()), true);
    EXPECT_EQ(app.value("port", json()), program.wanted);
    // The wanted port is the one this run asked for at its start, not the 9000 just saved for the
    // next.
    EXPECT_EQ(app.value("wantedPort", json()), program.wanted);

    // The default data folder named as a text is still a change from none.
    Started other(json{{"fetch", false}});
    ASSERT_TRUE(other.port);
    // This is the very folder the program already uses, so no path changes; the setting still goes
    // from null to a text, and that alone asks for a restart.
    const Answer answer = other.put(json{{"dataDir", other.home.data_dir().string()}}.dump());
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(body_of(answer).value("restart", json()), true);
    EXPECT_EQ(body_of(other.call("GET", "/api/app")).value("restart", json()), true);
}

// A save that fails on disk must not leave the new values in memory either, or the endpoint would
// report settings that the next start does not find.
TEST(SettingsEndpoints, AFailedSaveKeepsTheFormerSettings) {
    Started program(json{{"fetch", false}});
    ASSERT_TRUE(program.port);
    const json former = program.saved();
    const std::string file = read_bytes(program.home.settings());
    // A folder where the save puts its temporary file makes the write fail, even for root, whom
    // permissions would not stop. It is made after the start, whose own rewrite of the file uses
    // the same name.
    fs::create_directories(program.home.config_dir() / "settings.json.tmp");

    const Answer answer = program.put(R"({"welcomed":true})");
    EXPECT_EQ(answer.status, 500);
    // The error names the writing step, so the save failed before anything was moved over the
    // settings file.
    EXPECT_TRUE(body_of(answer).value("error", std::string()).starts_with("writing ")) << answer.body;
    EXPECT_EQ(program.saved(), former);
    EXPECT_EQ(read_bytes(program.home.settings()), file);
}

TEST(SettingsEndpoints, AppInfoKeysInOrder) {
    Started program(json{{"fetch", false}});
    ASSERT_TRUE(program.port);
    const Answer answer = program.call("GET", "/api/app");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("content-type").value_or(""), "application/json");
    // An ordered_json keeps the keys as the text has them. A plain json would sort them by name
    // and hide a change of order.
    const auto info = nlohmann::ordered_json::parse(answer.body);
    std::vector<std::string> keys;
    for (const auto& [key, value] : info.items()) keys.push_back(key);
    // The full list is compared, so a new key has to be added here at its place.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"app", "version", "platform", "port", "wantedPort", "dataDir", "defaultDataDir",
                                        "logDir", "settingsPath", "land", "restart", "fullscreen"}));
    EXPECT_EQ(info["app"], true);
    EXPECT_EQ(info["version"], "1.3.2");
    EXPECT_EQ(info["platform"], "linux");
    EXPECT_EQ(info["port"], program.wanted);
    EXPECT_EQ(info["wantedPort"], program.wanted);
    // With no dataDir in the settings, the folder in use and the default one are the same.
    EXPECT_EQ(info["dataDir"], program.home.data_dir().string());
    EXPECT_EQ(info["defaultDataDir"], program.home.data_dir().string());
    EXPECT_EQ(info["logDir"], program.home.log_dir().string());
    EXPECT_EQ(info["settingsPath"], program.home.settings().string());
    EXPECT_EQ(info["restart"], false);
    EXPECT_EQ(info["fullscreen"], false);
}

// Headless, the window's endpoints say so; other methods are refused; a request from another
// origin never reaches them.
TEST(SettingsEndpoints, HeadlessAnswersMethodsAndOrigins) {
    Started program(json{{"fetch", false}});
    ASSERT_TRUE(program.port);
    struct Case {
        std::string method;
        std::string path;
        std::vector<std::string> headers;
        long status;
        std::string body;
    };
    const std::string other_origin = "Origin: https://example.com";
    // The table sets three refusals apart: 503 when the path and method are right but there is no
    // window, 405 for a method the path does not take, and 403 for a foreign origin, even on a GET
    // that is otherwise answered. The language endpoint needs no window and gives 204 even for the
    // odd code "zz-Qq".
    const std::vector<Case> cases = {
        {"POST", "/api/app/drag", {}, 503, R"({"error":"no window"})"},
        {"POST", "/api/app/zoom", {}, 503, R"({"error":"no window"})"},
        {"POST", "/api/app/language/fr", {}, 204, ""},
        {"POST", "/api/app/language/zz-Qq", {}, 204, ""},
        {"DELETE", "/api/settings", {}, 405, ""},
        {"POST", "/api/settings", {}, 405, ""},
        {"PUT", "/api/app", {}, 405, ""},
        {"GET", "/api/app/zoom", {}, 405, ""},
        {"DELETE", "/api/app/drag", {}, 405, ""},
        {"POST", "/api/app/zoom", {other_origin}, 403, ""},
        {"PUT", "/api/settings", {other_origin}, 403, ""},
        {"GET", "/api/settings", {other_origin}, 403, ""},
    };
    const std::string file = read_bytes(program.home.settings());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path + (c.headers.empty() ? "" : " from another origin"));
        const Answer answer = program.call(c.method, c.path, std::nullopt, c.headers);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        // An empty body in the table means that the text is not checked, not that it must be
        // empty.
        if (!c.body.empty()) {
            EXPECT_EQ(answer.body, c.body);
        }
        if (c.status == 403) {
            EXPECT_TRUE(body_of(answer).contains("error")) << answer.body;
        }
    }
    // Some of the refused calls aim at /api/settings, so the file is compared once after the whole
    // table.
    EXPECT_EQ(read_bytes(program.home.settings()), file);
    // The program has to end with code 0 after these refusals, and its log is read once it has
    // stopped.
    EXPECT_EQ(program.program->stop(), 0);
    // The window's warnings come from the page events; the endpoints' refusals are answers only.
    EXPECT_EQ(program.program->err().find("cannot start"), std::string::npos);
}

}  // namespace
}  // namespace mrv::app::test
