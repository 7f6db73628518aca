// The fixture's runs of other models and its further GFS cycle, read back the way the API reads
// them, and the options that ask for them.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/build_state.hpp"
#include "api/weather/run_lookup.hpp"
#include "api/weather/state_lookup.hpp"
#include "api_times.hpp"
#include "fixture_options.hpp"
#include "fixture_writer.hpp"
#include "state_fixture.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono;

// Each case gives the arguments and either the refusal's full text or the values read. Members
// left out of a case stand for an option not given: no other models, not empty, no added cycle.
TEST(FixtureModels, CommandLine) {
    struct Case {
        std::vector<std::string_view> args;
        std::string error;  // empty: read
        std::vector<std::string_view> with = {};
        bool empty = false;
        bool add_cycle = false;
    };
    // Ids are matched without regard to case and repeats are dropped, so "ICON-EU,icon-eu" gives
    // icon-eu once. A trailing comma leaves an empty last id, which is refused as an unknown model
    // with nothing after the space.
    const std::vector<Case> cases = {
        {{"d", "--with", "ecmwf-ifs,icon-eu"}, "", {"ecmwf-ifs", "icon-eu"}},
        {{"d", "--with", "ICON-EU,icon-eu"}, "", {"icon-eu"}},
        {{"d", "--with", "gfs"}, "--with: gfs is always written"},
        {{"d", "--with", "ecmwf-ifs,foo"}, "--with: unknown model foo"},
        {{"d", "--with", "ecmwf-ifs,"}, "--with: unknown model "},
        {{"d", "--with"}, "--with needs a value"},
        {{"d", "--empty"}, "", {}, true},
        {{"d", "--empty", "--with", "icon-eu"}, "--empty writes no run: --with does not go with it"},
        {{"d", "--add-cycle"}, "", {}, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.args));
        auto options = fixture::parse_fixture_options(k.args);
        EXPECT_EQ(options.has_value() ? std::string() : options.error().chain(), k.error);
        if (!options) continue;
        std::vector<std::string_view> with;
        // The options hold pointers to the models; their ids are compared, in the order of the
        // command line.
        for (const fetch::Model* m : options->with) with.push_back(m->id);
        EXPECT_EQ(with, k.with);
        EXPECT_EQ(options->empty, k.empty);
        EXPECT_EQ(options->add_cycle, k.add_cycle);
    }
}

// The runs go the whole way from disk to sample: written under data, found by build_state, picked
// by run_lookup and loaded by load_other_run. The writer and the clock get the same kNow, so the
// state is built for the moment the runs were written for.
TEST(FixtureModels, OtherModelsRunsReadAsTheApiReadsThem) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    const std::vector<const fetch::Model*> with{fetch::model_by_id("ecmwf-ifs"), fetch::model_by_id("icon-eu")};
    auto w = fixture::write_other_runs(data, with, kNow);
    ASSERT_TRUE(w) << w.error().chain();
    auto built = build_state(base_config(dir.path()), feed::UtcClock::starting_at(kNow));
    ASSERT_TRUE(built) << built.error().chain();
    const RunLookup lookup = run_lookup(built->state->feed, built->state->others);
    struct Case {
        const char* id;
        std::uint32_t every;
        wind::LatLonGrid grid;
    };
    // The first grid covers the globe at 1 degree: 360 columns from longitude 0 and 181 rows from
    // 90 down to -90. The second has 0.5 degree steps: 173 columns from -23.5 to 62.5 and 83 rows
    // from 70.5 down to 29.5. The sampled point lies within both.
    const Case cases[] = {
        {"ecmwf-ifs", 3, {360, 181, 90, 0, 1, 1}},
        {"icon-eu", 1, {173, 83, 70.5, -23.5, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto run = load_other_run(lookup, *fetch::model_by_id(c.id), std::nullopt);
        ASSERT_TRUE(run) << run.error().message;
        EXPECT_EQ(cycle_text((*run)->cycle), "2026-09-10T00Z");
        std::vector<std::uint32_t> leads;
        // The last lead, 48, is included: 17 leads at every 3 hours, 49 at every hour.
        for (std::uint32_t h = 0; h <= 48; h += c.every) leads.push_back(h);
        EXPECT_EQ((*run)->leads, leads);
        EXPECT_EQ((*run)->grid, c.grid);
        // 7.5 hours is no stored lead in either run: it falls between 6 and 9 for ecmwf-ifs and
        // between 7 and 8 for icon-eu. The sample is therefore interpolated, which must leave a
        // uniform wind as it is.
        auto bracket = (*run)->bracket(7.5);
        ASSERT_TRUE(bracket);
        auto wind = (*run)->sample(45.5, 10.25, *bracket);
        ASSERT_TRUE(wind);
        // 1852/3600 is one knot in metres per second, so the speed is compared in knots. A
        // direction of 270 is where the wind comes from, the west.
        EXPECT_NEAR(wind->speed / (1852.0 / 3600.0), 15.0, 0.01);
        EXPECT_NEAR(wind->direction, 270.0, 0.01);
    }
}

TEST(FixtureModels, AddCycleCataloguesTheCycleAfterTheNewest) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    // There is no catalogue yet, so there is no newest cycle to follow and the call is refused.
    // This has to come before write_runs, which makes the catalogue.
    auto none = fixture::add_gfs_cycle(data);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().chain(), "no fixture catalogue in " + data.string());
    ASSERT_TRUE(fixture::write_runs(data, kNow));
    auto added = fixture::add_gfs_cycle(data);
    ASSERT_TRUE(added) << added.error().chain();
    // The newest cycle written was 06Z, and GFS cycles are six hours apart, so the one added is
    // 12Z.
    EXPECT_EQ(cycle_text(*added), "2026-09-10T12Z");
    auto built = build_state(base_config(dir.path()), feed::UtcClock::starting_at(kNow));
    ASSERT_TRUE(built) << built.error().chain();
    std::vector<std::string> cycles;
    for (const auto& run : built->state->feed.runs.runs()) cycles.push_back(cycle_text(run->cycle));
    // Two runs are kept by default: the two newest.
    EXPECT_EQ(cycles, (std::vector<std::string>{"2026-09-10T06Z", "2026-09-10T12Z"}));
}

}  // namespace
}  // namespace mrv::api::test
