// What a successful start builds: runs, rules, land, plan, fetch loop settings, clock.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/build_state.hpp"
#include "fetch/catalogue.hpp"
#include "fixture_runs.hpp"
#include "land_writer.hpp"
#include "state_fixture.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono;

// 13:00 UTC on 10 September 2026, seven hours after the newest cycle these tests catalogue. It is
// both the time handed to the cycle writer and the base of the clock in the last test.
const Instant kNoon = sys_days(year(2026) / 9 / 10) + hours(13);

// A small run: a coarse grid and a few leads.
void add_cycle(const fs::path& data_dir, fetch::Cycle cycle) {
    // An ASSERT ends only the function it stands in, and that function must return void. When a
    // step here fails the calling test still goes on, with the failure recorded.
    auto catalogue = fetch::Catalogue::open(fetch::catalogue_path(data_dir));
    ASSERT_TRUE(catalogue.has_value()) << catalogue.error().chain();
    fixture::UniformCycle c = fixture::standard_cycle(cycle);
    // Three leads on a 30 degree grid in place of the standard cycle's own, since the tests look
    // at which runs are loaded and not at their fields.
    c.leads = {0, 3, 6};
    c.step_deg = 30;
    auto w = fixture::write_cycle(data_dir, *catalogue, c, floor<seconds>(kNoon));
    ASSERT_TRUE(w.has_value()) << w.error().chain();
}

// Writes an index holding one box and returns its source text, so that a caller can look for the
// same words in the land description and in the log.
std::string write_small_land(const fs::path& path) {
    land_writer::LandShapes shapes;
    shapes.source = "a square island";
    shapes.add_box(10, 10, 12, 12);
    auto w = land_writer::write_index(shapes, path.string());
    // ADD_FAILURE instead of ASSERT, because a function that returns a value cannot hold a fatal
    // assertion. The source is returned even if the write failed.
    if (!w) ADD_FAILURE() << w.error().chain();
    return shapes.source;
}

TEST(BuildState, EmptyCatalogueStartsWithNoRunsAndSaysSo) {
    TempDir dir;
    LogCapture log;
    auto built = build_state(base_config(dir.path()));
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    EXPECT_TRUE(built->state->feed.runs.runs().empty());
    // The list of cycles stands between "memory: " and " loaded=". With no runs it is empty, which
    // leaves two spaces in a row.
    EXPECT_NE(log.text().find("runs in memory:  loaded=0"), std::string::npos) << log.text();
    // A start on an empty directory leaves a catalogue file behind, although nothing has been
    // fetched.
    EXPECT_TRUE(fs::exists(dir.path() / "data" / "catalogue.sqlite3"));
}

TEST(BuildState, LoadsTheNewestRunsUpToTheConfiguredCount) {
    struct Case {
        std::string name;
        std::uint64_t runs;
        std::vector<std::string> cycles;  // in memory, oldest first
        // The number of runs the store keeps from then on, which is not always the number loaded:
        // it is never below one. With runs = 0 nothing is loaded and kept is 1; with runs = 5 and
        // three cycles catalogued, three are loaded and kept stays 5.
        std::uint64_t kept;
    };
    const std::vector<Case> cases = {
        {"none", 0, {}, 1},
        {"one", 1, {"2026-09-10T06Z"}, 1},
        {"two", 2, {"2026-09-10T00Z", "2026-09-10T06Z"}, 2},
        {"more than catalogued", 5, {"2026-09-09T18Z", "2026-09-10T00Z", "2026-09-10T06Z"}, 5},
    };
    // One directory serves all the cases, as they differ only in the configured count and the
    // catalogue is filled before the first of them.
    TempDir dir;
    const fs::path data = dir.path() / "data";
    for (const auto cycle : {sys_days(year(2026) / 9 / 9) + hours(18), sys_days(year(2026) / 9 / 10) + hours(0),
                             sys_days(year(2026) / 9 / 10) + hours(6)}) {
        add_cycle(data, cycle);
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ApiConfig config = base_config(dir.path());
        config.runs = k.runs;
        // Made anew in each case, before the build, so that a line logged by an earlier case
        // cannot satisfy this one.
        LogCapture log;
        auto built = build_state(config);
        ASSERT_TRUE(built.has_value()) << built.error().chain();
        std::vector<std::string> cycles;
        // The order is compared too: the newest runs are chosen, but they are held oldest first.
        // With a count of 2, 18Z of the 9th is left out and 00Z comes before 06Z.
        for (const auto& run : built->state->feed.runs.runs()) cycles.push_back(cycle_text(run->cycle));
        EXPECT_EQ(cycles, k.cycles);
        EXPECT_EQ(built->state->feed.runs_kept, k.kept);
        // Rebuilds the logged list from the expected cycles. The case "two" looks for "runs in
        // memory: 2026-09-10T00Z, 2026-09-10T06Z loaded=2".
        std::string joined;
        for (const auto& c : k.cycles) joined += (joined.empty() ? "" : ", ") + c;
        EXPECT_NE(log.text().find("runs in memory: " + joined + " loaded=" + std::to_string(k.cycles.size())),
                  std::string::npos)
            << log.text();
    }
}

TEST(BuildState, GameDelayIsTheStoresDelay) {
    TempDir dir;
    ApiConfig config = base_config(dir.path());
    config.game_delay = "90m";
    auto built = build_state(config);
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    // The configured text "90m" must reach the run store as a duration of 90 minutes.
    EXPECT_EQ(built->state->feed.runs.delay(), minutes(90));
}

TEST(BuildState, RulesAreLoadedAndAnnounced) {
    TempDir dir;
    LogCapture log;
    auto built = build_state(base_config(dir.path()));
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    const auto& rules = built->state->rules;
    EXPECT_FALSE(rules.boats.empty());
    // The expected line is put together from the rules that were loaded, so a new rules version or
    // another boat does not break the test. Only the wording and the folder are fixed here.
    const std::string expected = "rules " + rules.game_rules->version + " (" + rules.game_rules_file + ") from " +
                                 std::string(MRV_SOURCE_DIR "/rules") + " boats=" + std::to_string(rules.boats.size());
    EXPECT_NE(log.text().find(expected), std::string::npos) << log.text();
}

TEST(BuildState, LandSettings) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    // Lies outside the data directory, so it can be found only through its full path.
    const std::string source = write_small_land(dir.path() / "elsewhere" / "island.bin");
    // Gives the resolution "h" a file in the land folder. "f" gets none, which is what the missing
    // default case needs.
    write_small_land(data / "land" / "land-h.bin");
    // The whole warning, with the path the build looked at. It names land-f.bin because "f" is the
    // one setting whose missing file is tolerated.
    const std::string missing_warning = "no land index at " + (data / "land" / "land-f.bin").string() +
                                        " (tools/land/build-natural-earth, or the storage's): routes wait for it "
                                        "unless they ask for noLand";
    struct Case {
        std::string name;
        std::string land;
        bool loaded;
        bool is_default;
        bool warned;
    };
    // A missing file has two outcomes. For the default "f" the build succeeds with a warning; for
    // any other name it fails, as "None" shows: the match with "none" minds the case, so "None" is
    // taken as a resolution that has no file.
    const std::vector<Case> cases = {
        {"none: no index and no word", "none", false, false, false},
        {"default missing: a warning, no index", "f", false, true, true},
        {"a resolution present in the land folder", "h", true, false, false},
        {"a full path, the data directory playing no part", (dir.path() / "elsewhere" / "island.bin").string(), true,
         false, false},
        {"\"None\" is a resolution, not none", "None", false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ApiConfig config = base_config(dir.path());
        config.land = k.land;
        LogCapture log;
        auto built = build_state(config);
        if (k.land == "None") {
            // Its file is missing: the reader's error, not a quiet start without land.
            EXPECT_FALSE(built.has_value());
            continue;
        }
        ASSERT_TRUE(built.has_value()) << built.error().chain();
        const ApiState& state = *built->state;
        // The index and its description must come and go together: both present when an index was
        // loaded, both absent otherwise.
        EXPECT_EQ(feed::land_index(state.feed) != nullptr, k.loaded);
        EXPECT_EQ(feed::land_description(state.feed).has_value(), k.loaded);
        if (k.loaded) {
            EXPECT_EQ(feed::land_description(state.feed), source);
        }
        // Tells a start that fell back on the default from one where the land was chosen. It holds
        // for "f" even though no index was loaded.
        EXPECT_EQ(state.feed.land_is_default, k.is_default);
        EXPECT_EQ(log.text().find(missing_warning) != std::string::npos, k.warned) << log.text();
        // The log names the source only when an index was loaded. The missing default must give
        // the warning and not this line as well.
        const bool announced = log.text().find("land " + source + " from ") != std::string::npos;
        EXPECT_EQ(announced, k.loaded) << log.text();
    }
}

TEST(BuildState, ModelsAreLookedUpOnceEachInOrderAndKeptOnlyWhenFetching) {
    struct Case {
        std::string name;
        std::vector<std::string> models;
        bool fetch;
        std::vector<std::string> planned;
    };
    // Names are matched without regard to case or surrounding blanks, and a repeat is dropped at
    // its later place. So "icon-eu", "gfs", "ICON-EU" plans icon-eu and then gfs.
    const std::vector<Case> cases = {
        {"GFS named three ways", {"gfs", " GFS ", "Gfs\t"}, true, {"gfs"}},
        {"order kept, GFS not put first", {"icon-eu", "gfs", "ICON-EU"}, true, {"icon-eu", "gfs"}},
        {"none named", {}, true, {}},
        {"fetching off: looked up, not planned", {"gfs", "icon-eu"}, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        ApiConfig config = base_config(dir.path());
        config.models = k.models;
        config.fetch = k.fetch;
        auto built = build_state(config);
        ASSERT_TRUE(built.has_value()) << built.error().chain();
        std::vector<std::string> planned;
        for (const fetch::Model* m : feed::current_plan(built->state->feed).models) planned.emplace_back(m->id);
        EXPECT_EQ(planned, k.planned);
        EXPECT_EQ(built->state->feed.fetching, k.fetch);
        // A fetch loop configuration exists exactly when fetching is on, even if no model is
        // named. A caller can therefore use its presence to decide whether to start the loop.
        EXPECT_EQ(built->fetch_loop.has_value(), k.fetch);
    }
}

TEST(BuildState, PlanAndFetchLoopSettings) {
    TempDir dir;
    ApiConfig config = base_config(dir.path());
    config.fetch = true;
    // A range with a step, then a single lead: 0-6/3 gives 0, 3 and 6, and 12 is added after them.
    config.gfs_leads = "0-6/3,12";
    // One mirror by its short name in capitals and one by address. Below, the first must equal
    // what "gcs" parses to, and the address becomes a mirror named "local".
    config.gfs_mirrors = {"GCS", "https://mirror.example/gfs/"};
    config.every = "2m";
    // A number without a unit counts as seconds, so "30" is 30 s beside the "2m" above, which is
    // 120 s.
    config.gfs_every_publishing = "30";
    // Zero workers is accepted and raised to one, as the check on the loop shows.
    config.workers = 0;
    config.keep_days = 7;
    config.keep_gfs = true;
    config.display_on_demand = true;
    config.mirror_overrides = {{"icon-eu", "http://127.0.0.1:1/"}};
    auto built = build_state(config);
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    const feed::FetchPlan plan = feed::current_plan(built->state->feed);
    EXPECT_EQ(plan.gfs_leads, (fetch::LeadList{0, 3, 6, 12}));
    // The helper and the plan must give the same leads, since both read the one state.
    EXPECT_EQ(feed::plan_gfs_leads(built->state->feed), plan.gfs_leads);
    EXPECT_TRUE(plan.dropped_models.empty());
    EXPECT_EQ(plan.keep_days, 7u);
    EXPECT_TRUE(plan.keep_gfs);
    ASSERT_TRUE(built->fetch_loop.has_value());
    const feed::FetchLoopConfig& loop = *built->fetch_loop;
    ASSERT_EQ(loop.gfs_mirrors.size(), 2u);
    EXPECT_EQ(loop.gfs_mirrors[0], *fetch::parse_mirror("gcs", fetch::gfs_model()));
    EXPECT_EQ(loop.gfs_mirrors[1].name, "local");
    EXPECT_EQ(loop.every, fetch::WholeSeconds(120));
    EXPECT_EQ(loop.gfs_every_publishing, fetch::WholeSeconds(30));
    EXPECT_EQ(loop.workers, 1u);
    EXPECT_TRUE(loop.display_on_demand);
    EXPECT_EQ(loop.mirror_overrides, (fetch::MirrorOverrides{{"icon-eu", "http://127.0.0.1:1/"}}));
    // Fetching with display fields on demand starts the on-demand worker.
    EXPECT_NE(built->state->feed.on_demand, nullptr);

    struct Case {
        const char* name;
        bool fetch;
        bool on_demand;
        bool worker;
    };
    const Case cases[] = {
        {"fetching, no fields on demand", true, false, false},
        {"fields on demand without fetching", false, true, false},
        {"both", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh configuration, so none of the settings above leak into these cases. The worker
        // needs both switches; either one alone must leave the pointer null.
        ApiConfig other = base_config(dir.path());
        other.fetch = c.fetch;
        other.display_on_demand = c.on_demand;
        auto state = build_state(other);
        ASSERT_TRUE(state.has_value()) << state.error().chain();
        EXPECT_EQ(state->state->feed.on_demand != nullptr, c.worker);
    }
}

TEST(BuildState, FilesUrl) {
    struct Case {
        std::string name;
        std::optional<std::string> configured;
        std::optional<std::string> kept;
    };
    // Blankness only decides whether the address counts as absent, and Unicode spaces such as
    // U+00A0 and U+2003 count as blank too. An address that has other text keeps its surrounding
    // spaces.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"blanks only", " \t\n", std::nullopt},
        {"no-break spaces only", "\u00a0\u2003", std::nullopt},
        {"an address, kept untrimmed", " http://127.0.0.1:9/files ", " http://127.0.0.1:9/files "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        ApiConfig config = base_config(dir.path());
        config.files_url = k.configured;
        auto built = build_state(config);
        ASSERT_TRUE(built.has_value()) << built.error().chain();
        EXPECT_EQ(built->state->feed.files_url, k.kept);
    }
}

TEST(BuildState, StateStartsEmptyWithTheClockWhereItWasStarted) {
    TempDir dir;
    ApiConfig config = base_config(dir.path());
    config.lab_dir = dir.path() / "lab";
    // Starts 700 ms past the second, so that the dropping of the fraction can be seen. The clock
    // runs on during the build, which is why the checks below are bounds and not exact times.
    auto built = build_state(config, feed::UtcClock::starting_at(kNoon + milliseconds(700)));
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    const ApiState& state = *built->state;
    // The start is the clock's reading at build time, its fraction of a second dropped.
    EXPECT_GE(state.start, duration_cast<seconds>(kNoon.time_since_epoch()).count());
    // Exact however long the build took, because both come from one reading. A build of 400 ms
    // would read 13:00:01.1, giving a start of 13:00:01.
    EXPECT_EQ(state.start, floor<seconds>(state.game.state.up_since).time_since_epoch().count());
    EXPECT_GE(state.game.state.up_since, kNoon + milliseconds(700));
    EXPECT_GE(state.feed.clock.now(), kNoon + milliseconds(700));
    // Together with the lower bound this shows that the state kept the given clock and did not
    // turn to the system's time.
    EXPECT_LT(state.feed.clock.now(), kNoon + hours(1));
    EXPECT_EQ(state.feed.data_dir, config.data_dir);
    // With no separate store configured, the store directory is the data directory.
    EXPECT_EQ(state.feed.store_dir, config.data_dir);
    EXPECT_EQ(state.lab_dir, config.lab_dir);
    EXPECT_EQ(state.fields.cache.field_limit, 32u);
    EXPECT_EQ(state.fields.cache.centre_limit, 256u);
    EXPECT_FALSE(state.game.log.on());
    EXPECT_TRUE(state.routes.held.empty());
    EXPECT_TRUE(state.routes.routing.empty());
    EXPECT_TRUE(state.feed.fetch_status.entries.empty());
    EXPECT_FALSE(state.feed.fetching);
}

}  // namespace
}  // namespace mrv::api::test
