// The headless server with fetching on, its mirrors on a loopback file host: the loop starts,
// fetches GFS and another model, and GET /api/fetch and /api/downloads show it.
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/headless_process.hpp"
#include "feed/pass_fixture.hpp"
#include "support/http_client.hpp"

namespace mrv::api::test {
namespace {

using json = nlohmann::json;
using test_support::get;

// A status other than 200 fails the test without ending it, and the caller then gets a null value
// in place of the body.
json get_json(std::uint16_t port, const std::string& path) {
    const auto answer = get(port, path);
    EXPECT_EQ(answer.status, 200) << path << ": " << answer.body;
    return answer.status == 200 ? json::parse(answer.body) : json();
}

// Asks until `done` holds of the answer, or gives up after `limit`; gives the last answer.
json poll(std::uint16_t port, const std::string& path, const std::function<bool(const json&)>& done,
          std::chrono::seconds limit) {
    // The limit is checked only between requests, so one slow answer can run past it. At least one
    // request is made even with a limit of zero.
    const auto until = std::chrono::steady_clock::now() + limit;
    json answer = get_json(port, path);
    while (!done(answer) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        answer = get_json(port, path);
    }
    // This is also reached when time runs out, so the caller has to check the answer again.
    return answer;
}

// Gives a copy of the entry, or null when no model has this id; callers tell the two apart with
// `is_object()`.
json model_in(const json& downloads, std::string_view id) {
    for (const json& m : downloads["models"]) {
        if (m["id"] == id) return m;
    }
    return json();
}

TEST(FetchLoopHttp, TheLoopFetchesAndTheDownloadsShowIt) {
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    // Declared before the host and the server, so the folder is removed only after both are gone.
    TempDir dir;
    const fs::path mirrors = dir.path() / "mirrors";
    write_tree(mirrors, fetch::gfs_model(), "2026091006", lead_range(0, 6));
    write_tree(mirrors, *fetch::model_by_id("ecmwf-ifs"), "2026091006", {0, 3, 6});
    filehost::Script script;
    // With polls 50 ms apart, an answer held back for 200 ms spans several of them, so a pass
    // under way can be seen.
    script["*"].delay_ms = 200;
    auto host = mirror_host(mirrors, script);
    ASSERT_TRUE(host);
    const std::string address = host->address();

    // The GFS leads count 121 hourly ones (0 to 120) and 40 three-hourly ones (123 to 240): the
    // 161 expected in the log line and in the status below. The clock starts seven hours after the
    // 06:00 cycle on the mirrors. Port 0 leaves the choice to the system, so the real port is
    // asked of the process.
    const json config{{"data_dir", (dir.path() / "data").string()},
                      {"rules_dir", MRV_SOURCE_DIR "/rules"},
                      {"land", "none"},
                      {"fetch", true},
                      {"models", {"gfs", "ecmwf-ifs"}},
                      {"gfs_leads", "0-120/1,123-240/3"},
                      {"gfs_mirrors", {address}},
                      {"mirror_overrides", {{"ecmwf-ifs", address}}},
                      {"clock_start", "2026-09-10T13:00:00Z"},
                      {"port", 0}};
    const fs::path config_path = dir.path() / "headless.json";
    write_bytes(config_path, config.dump());
    HeadlessProcess server(config_path.string());
    ASSERT_TRUE(server.running()) << server.output();
    server.keep_reading();
    const std::uint16_t port = *server.port();

    // The config sets neither the intervals nor the keep values, so a change to those defaults
    // must be made here too.
    const std::string start_event =
        "fetch loop: each model's newest cycle, a GFS run loaded as its leads come in models=gfs,ecmwf-ifs "
        "gfs_leads=161 every_s=300 gfs_every_publishing_s=60 gfs_mirrors=" +
        address + " keep_days=3 keep_gfs=false";
    EXPECT_TRUE(server.wait_for_output(start_event, std::chrono::seconds(30))) << server.output_now();

    // The first pass shows while its slow ranges come in.
    const json fetching = poll(
        port, "/api/fetch",
        [](const json& a) {
            for (const json& p : a["passes"]) {
                if (p["model"] == "gfs" && p["what"] == "wind") return true;
            }
            return false;
        },
        std::chrono::seconds(60));
    // The poll may have ended on its limit, so the last answer is searched again.
    bool wind_shown = false;
    for (const json& p : fetching["passes"]) wind_shown = wind_shown || (p["model"] == "gfs" && p["what"] == "wind");
    EXPECT_TRUE(wind_shown) << fetching.dump();

    const json downloads = poll(
        port, "/api/downloads",
        [](const json& a) {
            // Both models must be ready, since the checks below read GFS from memory and IFS from
            // disk. `is_object()` comes first so that a null entry is never indexed.
            const json gfs = model_in(a, "gfs");
            const json ifs = model_in(a, "ecmwf-ifs");
            return gfs.is_object() && !gfs["inMemory"].empty() && ifs.is_object() && !ifs["disk"].is_null();
        },
        std::chrono::seconds(180));
    std::vector<std::string> ids;
    for (const json& m : downloads["models"]) ids.push_back(m["id"]);
    // All six models are listed, in this order, though the config fetches only two.
    EXPECT_EQ(ids, (std::vector<std::string>{"gfs", "ecmwf-ifs", "ecmwf-aifs", "aigfs", "gdps", "icon-eu"}));
    EXPECT_EQ(downloads["fetching"], true);
    EXPECT_EQ(downloads["keepDays"], 3);

    const json gfs = model_in(downloads, "gfs");
    EXPECT_EQ(gfs["fetched"], true);
    EXPECT_EQ(gfs["status"]["enabled"], true);
    // Counts the leads asked for in the config, not the few the mirror holds.
    EXPECT_EQ(gfs["status"]["expected"], 161);
    EXPECT_GE(gfs["disk"]["cycles"].get<int>(), 1) << gfs.dump();
    EXPECT_EQ(gfs["inMemory"], json({"2026-09-10T06:00:00Z"})) << gfs.dump();

    const json ifs = model_in(downloads, "ecmwf-ifs");
    EXPECT_EQ(ifs["fetched"], true);
    EXPECT_EQ(ifs["status"]["enabled"], true);
    EXPECT_EQ(ifs["disk"]["newest"], "2026-09-10T06:00:00Z") << ifs.dump();
    // Unlike GFS, this model's cycle is on disk without being loaded.
    EXPECT_EQ(ifs["inMemory"], json::array());
    // The models left out of the config keep their entries, with a null disk and nothing in
    // memory.
    for (const char* id : {"ecmwf-aifs", "aigfs", "gdps", "icon-eu"}) {
        SCOPED_TRACE(id);
        const json m = model_in(downloads, id);
        EXPECT_EQ(m["fetched"], false);
        EXPECT_TRUE(m["disk"].is_null()) << m.dump();
        EXPECT_EQ(m["inMemory"], json::array());
    }
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace mrv::api::test
