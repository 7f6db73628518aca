/*
 * Checks the answer that tells what is downloaded, first as a pure function and then on a built
 * state. The first test fills a snapshot by hand, turns it into JSON and compares one model's
 * object as text; ordered JSON keeps the keys in place, so their order is checked too. The other
 * tests build a state in a temporary directory and call the endpoint's function directly, without
 * a server. They change the map folder or the land status after the build, so what they see must
 * be read when the answer is made.
 */
#include <functional>
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/build_state.hpp"
#include "api/state_fixture.hpp"
#include "api/weather/downloads_endpoint.hpp"
#include "api/weather/downloads_json.hpp"
#include "fetch/cycle.hpp"

namespace mrv::api::test {
namespace {

using Json = nlohmann::ordered_json;

// The text must be a valid cycle, as the result is used without a check. It is year, month, day
// and hour run together: "2026091006" is 06Z on 10 September 2026.
fetch::Cycle cycle(const char* text) { return *fetch::parse_cycle(text); }

const Json kNoDisk = nullptr;

// The object of one model in the answer.
Json model_of(const Json& models, std::string_view id) {
    // Searches by id, so a case does not depend on the model's place in the list. A model that is
    // absent gives null, which differs from every expected object and fails the comparison.
    for (const Json& m : models) {
        if (m["id"] == id) return m;
    }
    return nullptr;
}

// A model's object when nothing is known of it, with the values of `changed` in place of its own;
// a key the object lacks throws, so a misspelt change cannot pass unseen.
Json unknown_model(std::string_view id, const Json& changed = Json::object()) {
    Json out = {
        {"id", id},        {"fetched", false},          {"retiring", false}, {"status", nullptr}, {"onDemand", nullptr},
        {"disk", nullptr}, {"inMemory", Json::array()},
    };
    // Replaces values in place and so keeps the order of the keys, on which the comparison of
    // dumped text depends.
    for (const auto& [key, value] : changed.items()) out.at(key) = value;
    return out;
}

TEST(DownloadsJson, Cases) {
    struct Case {
        std::string name;
        // Applied to a new snapshot that holds only the land status, so each case states just what
        // differs from knowing nothing.
        std::function<void(DownloadsSnapshot&)> change;
        Json expected;  // the object of the model it names, whole
    };
    // The expected object runs this same status through model_status_json. The case thus checks
    // that the status lands on the right model, and leaves its format aside.
    feed::ModelStatus gfs_status;
    gfs_status.enabled = true;
    gfs_status.cycle = cycle("2026091006");
    gfs_status.leads = 12;
    // Work on one model, gdps. Two cases share it: one expects it on gdps, the other expects
    // icon-eu to stay without it.
    feed::PassProgress job;
    job.model = "gdps";
    job.cycle = cycle("2026091000");
    job.what = "display";
    job.done = 1;
    job.total = 3;
    const std::vector<Case> cases = {
        {"an empty catalogue, nothing planned", [](DownloadsSnapshot&) {}, unknown_model("ecmwf-ifs")},
        {"a model planned, never fetched",
         [](DownloadsSnapshot& s) { s.plan.models.push_back(fetch::model_by_id("icon-eu")); },
         unknown_model("icon-eu", {{"fetched", true}})},
        {"a retiring model still on disk",
         [](DownloadsSnapshot& s) {
             // Being dropped from the plan and still having files are separate facts. The model
             // shows as retiring and not as fetched, while its disk usage is still reported.
             s.plan.dropped_models.push_back(fetch::model_by_id("aigfs"));
             // The catalogue's row for a model: its id, number of cycles, bytes, then the oldest
             // and newest cycle. The two times come out in full, so "2026090918" becomes
             // 2026-09-09T18:00:00Z.
             s.summary.push_back({"aigfs", 2, 5000, cycle("2026090918"), cycle("2026091000")});
         },
         unknown_model("aigfs", {{"retiring", true},
                                 {"disk",
                                  {{"cycles", 2},
                                   {"bytes", 5000},
                                   {"oldest", "2026-09-09T18:00:00Z"},
                                   {"newest", "2026-09-10T00:00:00Z"}}}})},
        {"gfs fetched, on disk and in memory",
         [&](DownloadsSnapshot& s) {
             s.plan.models.push_back(&fetch::gfs_model());
             s.statuses.emplace("gfs", gfs_status);
             s.summary.push_back({"gfs", 1, 900, cycle("2026091006"), cycle("2026091006")});
             // Cycles in memory carry no model id. They belong to gfs, and the next case makes
             // sure that another model does not show them.
             s.in_memory = {cycle("2026091000"), cycle("2026091006")};
         },
         unknown_model(
             "gfs",
             {{"fetched", true},
              {"status", feed::model_status_json(gfs_status)},
              {"disk",
               {{"cycles", 1}, {"bytes", 900}, {"oldest", "2026-09-10T06:00:00Z"}, {"newest", "2026-09-10T06:00:00Z"}}},
              {"inMemory", {"2026-09-10T00:00:00Z", "2026-09-10T06:00:00Z"}}})},
        {"gfs runs in memory are never another model's",
         [&](DownloadsSnapshot& s) { s.in_memory = {cycle("2026091006")}; }, unknown_model("ecmwf-aifs")},
        {"the on-demand job on its model", [&](DownloadsSnapshot& s) { s.on_demand = job; },
         unknown_model("gdps", {{"onDemand", feed::pass_json(job)}})},
        {"the on-demand job not on another model", [&](DownloadsSnapshot& s) { s.on_demand = job; },
         unknown_model("icon-eu")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DownloadsSnapshot snapshot;
        // Land keeps its status in the same map as the models. It is put into every case to show
        // that it adds no seventh entry to the list.
        feed::ModelStatus land;
        land.last_error = "the land index: no answer";
        snapshot.statuses.emplace("land", land);
        k.change(snapshot);
        const Json models = downloads_json(snapshot);
        EXPECT_EQ(models.size(), 6u);
        std::vector<std::string> ids;
        for (const Json& m : models) ids.push_back(m["id"]);
        // All six models are listed in this fixed order, whatever the plan or the catalogue holds.
        EXPECT_EQ(ids, (std::vector<std::string>{"gfs", "ecmwf-ifs", "ecmwf-aifs", "aigfs", "gdps", "icon-eu"}));
        EXPECT_EQ(model_of(models, k.expected.at("id").get<std::string>()).dump(), k.expected.dump());
    }
}

// An answer of the endpoint on a state built from `config`, with the map folder as given.
Json downloads_answer(ApiState& state) {
    // An EXPECT, as the function returns a value. If the body is not JSON, parse throws and the
    // test fails there.
    const http::Response response = get_downloads(state.feed);
    EXPECT_EQ(response.status, 200) << response.body;
    return Json::parse(response.body);
}

TEST(Downloads, LandCoastAndStorage) {
    struct Case {
        std::string name;
        std::optional<std::string> files_url;
        std::vector<std::string> map_files;  // regular files in data/map
        std::vector<std::string> map_folders;  // folders in data/map
        Json coast;
        bool pending;
    };
    // A regular file on disk wins over the file host; without the file it is "storage" if a host
    // is configured and null if not. Land is pending only when its index is missing and a host
    // could supply it. In the third case the folder does not count as a file, so osm stays
    // "storage" while gshhg is "disk".
    const std::vector<Case> cases = {
        {"a fresh data directory with a file host",
         "http://127.0.0.1:9/files/",
         {},
         {},
         {{"osm", "storage"}, {"gshhg", "storage"}},
         true},
        {"no file host", std::nullopt, {}, {}, {{"osm", nullptr}, {"gshhg", nullptr}}, false},
        {"a folder named coast.pmtiles is not on disk",
         "http://127.0.0.1:9/files/",
         {"coast-gshhg.pmtiles"},
         {"coast.pmtiles"},
         {{"osm", "storage"}, {"gshhg", "disk"}},
         true},
        {"tiles placed by hand, no file host",
         std::nullopt,
         {"coast.pmtiles", "coast-gshhg.pmtiles"},
         {},
         {{"osm", "disk"}, {"gshhg", "disk"}},
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        ApiConfig config = base_config(dir.path());
        // The default resolution, whose missing file only causes a warning. Another name would
        // make the build fail.
        config.land = "f";
        config.files_url = k.files_url;
        auto built = build_state(config);
        ASSERT_TRUE(built) << built.error().chain();
        // Written after the build: the answer must look at the folder itself and not at what was
        // there at the start.
        for (const auto& name : k.map_files) write_bytes(dir.path() / "data" / "map" / name, "tiles");
        for (const auto& name : k.map_folders) fs::create_directories(dir.path() / "data" / "map" / name);
        const Json answer = downloads_answer(*built->state);
        std::vector<std::string> keys;
        for (const auto& [key, value] : answer.items()) keys.push_back(key);
        // Pins the order of the top-level keys as well as their names.
        EXPECT_EQ(keys, (std::vector<std::string>{"now", "fetching", "keepDays", "keepGfs", "displayOnDemand", "models",
                                                  "land", "coast", "storage"}));
        EXPECT_EQ(answer["coast"].dump(), k.coast.dump());
        // No index was loaded and no download was tried, so source, from and status are null in
        // every case and only pending varies.
        EXPECT_EQ(answer["land"].dump(),
                  (Json{{"source", nullptr}, {"from", nullptr}, {"pending", k.pending}, {"status", nullptr}}).dump());
        EXPECT_EQ(answer["storage"], k.files_url ? Json(*k.files_url) : Json(nullptr));
        EXPECT_EQ(answer["fetching"], false);
        EXPECT_EQ(answer["displayOnDemand"], false);
        EXPECT_EQ(answer["keepDays"], 3);
        EXPECT_EQ(answer["keepGfs"], false);
        EXPECT_EQ(answer["models"].size(), 6u);
    }
}

TEST(Downloads, TheLandStatusAndTheTimeOfTheAnswer) {
    TempDir dir;
    ApiConfig config = base_config(dir.path());
    config.files_url = "http://127.0.0.1:9/";
    auto built = build_state(config, feed::UtcClock::starting_at(*parse_rfc3339("2026-09-10T13:00:00.250Z")));
    ASSERT_TRUE(built) << built.error().chain();
    ApiState& state = *built->state;
    // Records a failed land download the way a fetch would, under the key "land" in the shared
    // status table.
    feed::update_model_status(state.feed.fetch_status, "land", [](feed::ModelStatus& s) {
        s.enabled = true;
        s.last_error = "http://127.0.0.1:9/land/land-f.bin: 10 bytes of 1000";
    });
    const Json answer = downloads_answer(state);
    EXPECT_EQ(answer["land"]["status"]["lastError"], "http://127.0.0.1:9/land/land-f.bin: 10 bytes of 1000");
    EXPECT_EQ(answer["land"]["status"]["enabled"], true);
    // Land set to none: nothing is awaited.
    EXPECT_EQ(answer["land"]["pending"], false);
    // The land status must appear under "land" alone, and never as an entry among the models.
    for (const Json& m : answer["models"]) EXPECT_NE(m["id"], "land");
    const std::string now = answer["now"];
    // The clock runs on from 13:00:00.250, so the seconds are left open within that minute. The
    // fraction may be missing or have three, six or nine digits.
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(2026-09-10T13:00:[0-5]\d(\.\d{3}|\.\d{6}|\.\d{9})?Z)"))) << now;
}

}  // namespace
}  // namespace mrv::api::test
