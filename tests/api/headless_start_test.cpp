// mrv-headless as the scripts run it: a start that fails ends with its message and code 1; a
// start without the default land index goes on with a warning.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "headless_process.hpp"
#include "land/land_index.hpp"
#include "state_fixture.hpp"

namespace mrv::api::test {
namespace {

// A configuration over an empty data directory and the packaged rules, with the given keys.
std::string write_config(const TempDir& dir, const nlohmann::ordered_json& keys) {
    // Port 0 lets the system pick a free port, so tests can run side by side. Land is "none" so
    // that a case which does not concern land meets no missing index.
    nlohmann::ordered_json config{{"data_dir", (dir.path() / "data").string()},
                                  {"rules_dir", MRV_SOURCE_DIR "/rules"},
                                  {"land", "none"},
                                  {"port", 0}};
    // A given key replaces the one above or is added, which lets a case set "land" or bring in a
    // key the program does not know.
    for (const auto& [key, value] : keys.items()) config[key] = value;
    const fs::path path = dir.path() / "headless.json";
    write_bytes(path, config.dump());
    return path.string();
}

TEST(HeadlessStart, FailuresEndWithTheirMessage) {
    struct Case {
        std::string name;
        nlohmann::ordered_json keys;
        std::string message;  // after "mrv-headless cannot start: "
    };
    TempDir dir;
    const std::string config_path = (dir.path() / "headless.json").string();
    const std::string land_c = (dir.path() / "data" / "land" / "land-c.bin").string();
    // Each message is looked for as a piece of the output, so it may stop early: the unknown key
    // ends before the column number, and the clock and port cases leave out the reason. The land
    // case asks LandIndex for its own message, which needs the file to be missing here too.
    const std::vector<Case> cases = {
        {"page folder without index.html",
         {{"web_dir", (dir.path() / "data").string()}},
         "no index.html in " + (dir.path() / "data").string() + ": build the web app first (cd web && npm run build)"},
        {"unknown model, fetching off", {{"models", {"xyz"}}}, "unknown model xyz"},
        {"land of another resolution missing", {{"land", "c"}}, land::LandIndex::read(land_c).error().chain()},
        {"unknown key",
         {{"prot", 8080}},
         "reading " + config_path +
             ": unknown field `prot`, expected one of `data_dir`, `rules_dir`, `game_delay`, "
             "`land`, `gfs_leads`, `every`, `gfs_every_publishing`, `gfs_mirrors`, `models`, `race_list`, "
             "`game_rules`, "
             "`files_url`, `lab_dir`, `runs`, `workers`, `keep_days`, `fetch`, `game_watch`, `display_on_demand`, "
             "`keep_gfs`, `mirror_overrides`, `port`, `web_dir`, `clock_start` at line 1 column"},
        {"clock start not a time", {{"clock_start", "noon"}}, "reading " + config_path + ": clock_start: "},
        {"port out of range", {{"port", 65536}}, "reading " + config_path + ": port: "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The constructor returns only when the program says that it listens or has closed its
        // output and been waited for. So running() and exit_code() are settled without a pause.
        HeadlessProcess server(write_config(dir, k.keys));
        ASSERT_FALSE(server.running()) << server.output();
        EXPECT_EQ(server.exit_code(), 1);
        EXPECT_NE(server.output().find("mrv-headless cannot start: " + k.message), std::string::npos)
            << server.output();
        // A start that fails must do so before the port is announced, or a script waiting for that
        // line would take the server as ready.
        EXPECT_EQ(server.output().find("listening on"), std::string::npos) << server.output();
    }
}

TEST(HeadlessStart, MissingDefaultLandStartsWithAWarning) {
    TempDir dir;
    // Replaces the "none" of write_config; the data directory holds no index, so the server has to
    // start without it.
    HeadlessProcess server(write_config(dir, {{"land", "f"}}));
    ASSERT_TRUE(server.running()) << server.output();
    EXPECT_TRUE(server.port().has_value());
    const std::string warning =
        "no land index at " + (dir.path() / "data" / "land" / "land-f.bin").string() +
        " (tools/land/build-natural-earth, or the storage's): routes wait for it unless they ask for noLand";
    // output() ends with the read that brought the listening line, so the warning has to be
    // written no later than that.
    EXPECT_NE(server.output().find(warning), std::string::npos) << server.output();
    // stop() sends SIGTERM. A code of 0 shows that the server handled it and ended by itself;
    // death by the signal would give -1.
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace mrv::api::test
