/*
 * Checks the JSON that describes weather models and their runs, and the choice of the cycle to use
 * by default. Most tests build a LookupData, record runs in its catalogue where they need them,
 * and pass that catalogue to runs_body or complete_cycles; what a model is comes from the model
 * table, what has arrived comes from the catalogue. The others work on runs made in memory or on
 * plain lists, without a catalogue. Expected values are often whole JSON dumps, so key order and
 * number format are part of what is checked.
 */
#include "api/weather/runs_body.hpp"

#include <gtest/gtest.h>

#include "api/lookup_fixture.hpp"
#include "api/weather/run_cycles.hpp"
#include "fetch/lead_list.hpp"
#include "fields/display_kinds.hpp"

namespace mrv::api {
namespace {

using testing_support::cycle_at;
using testing_support::every;
using testing_support::LookupData;
using testing_support::memory_run;

using testing_support::model;

// Finds a model by id, so that tests do not depend on its place in the list. An unknown id records
// a failure and gives a null value; ASSERT cannot be used here, as it needs a function that
// returns nothing.
Json model_object(const Json& body, std::string_view id) {
    for (const Json& m : body) {
        if (m["id"] == id) return m;
    }
    ADD_FAILURE() << "no model " << id;
    return {};
}

// A stretch is a row of leads with equal gaps, given by its last lead and its gap; it starts where
// the one before ended. For 0, 1, 2, 5, 8, 9 the gaps are 1, 1, 3, 3, 1, which makes stretches to
// 2, to 8 and to 9. Equal gaps that are not neighbours are not merged, and fewer than two leads
// have no gap, hence an empty list.
TEST(LeadSteps, RunsOfOneStep) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> leads;
        const char* want;
    };
    const Case cases[] = {
        {"no lead", {}, "[]"},
        {"one lead", {0}, "[]"},
        {"two leads", {0, 6}, R"([{"to":6,"every":6}])"},
        {"a step that comes back", {0, 1, 2, 5, 8, 9}, R"([{"to":2,"every":1},{"to":8,"every":3},{"to":9,"every":1}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lead_steps(c.leads).dump(), c.want);
    }
}

// The steps come from the plan's lead list, not from the catalogue, where no run is recorded here.
// The jump from 120 to 123 is already a gap of 3, so the second stretch starts at 120. The counts
// are 121 + 88 = 209 and, with the plan cut at 240, 121 + 40 = 161.
TEST(RunsBody, GfsStepsFollowThePlansLeads) {
    struct Case {
        const char* leads;
        const char* steps;
        std::size_t count;
    };
    const Case cases[] = {
        {"0-120/1,123-384/3", R"([{"to":120,"every":1},{"to":384,"every":3}])", 209},
        {"0-120/1,123-240/3", R"([{"to":120,"every":1},{"to":240,"every":3}])", 161},
    };
    LookupData data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leads);
        const fetch::LeadList leads = *fetch::parse_leads(c.leads);
        const std::vector<const fetch::Model*> fetched{&model("gfs")};
        auto body = runs_body(fetched, leads, data.lookup().catalogue);
        ASSERT_TRUE(body) << body.error().message;
        const Json gfs = model_object(*body, "gfs");
        // Without this check the loop below would pass on an empty list of runs.
        ASSERT_EQ(gfs["runs"].size(), 4u);
        for (const Json& run : gfs["runs"]) {
            EXPECT_EQ(run["steps"].dump(), c.steps);
            EXPECT_EQ(run["leads"], c.count);
        }
    }
}

// Nothing is recorded in the catalogue, so what is checked here comes from the model table and
// from the list of fetched models; "newest" is null for each of the six.
TEST(RunsBody, TheModelsStaticFacts) {
    LookupData data;
    const std::vector<const fetch::Model*> fetched{&model("gfs"), &model("icon-eu")};
    auto body = runs_body(fetched, every(0, 120, 3), data.lookup().catalogue);
    ASSERT_TRUE(body) << body.error().message;
    ASSERT_EQ(body->size(), 6u);
    std::vector<std::string> ids, fetched_ids;
    for (const Json& m : *body) {
        ids.push_back(m["id"]);
        if (m["fetched"] == true) fetched_ids.push_back(m["id"]);
        EXPECT_EQ(m["newest"], nullptr) << m["id"];
        // Null coverage is what the five other models give; icon-eu alone has a box.
        if (m["id"] != "icon-eu") {
            EXPECT_EQ(m["coverage"], nullptr) << m["id"];
        }
    }
    // The order of the list is part of the answer, and "fetched" marks exactly the models passed
    // in.
    EXPECT_EQ(ids, (std::vector<std::string>{"gfs", "ecmwf-ifs", "ecmwf-aifs", "aigfs", "gdps", "icon-eu"}));
    EXPECT_EQ(fetched_ids, (std::vector<std::string>{"gfs", "icon-eu"}));

    const Json icon = model_object(*body, "icon-eu");
    EXPECT_EQ(icon["coverage"].dump(), R"({"north":70.5,"west":-23.5,"south":29.5,"east":62.5})");
    // The cycles used can be fewer than those published: here every second one of the eight.
    EXPECT_EQ(icon["cycles"].dump(), "[0,6,12,18]");
    EXPECT_EQ(icon["publishedCycles"].dump(), "[0,3,6,9,12,15,18,21]");

    const Json ifs = model_object(*body, "ecmwf-ifs");
    // The model's range spans those of its runs: the low end, 386, comes from the 6 and 18 hour
    // runs, the high end, 456, from the 0 and 12 hour ones.
    EXPECT_EQ(ifs["delayMinutes"].dump(), "[386,456]");
    for (const Json& run : ifs["runs"]) {
        SCOPED_TRACE(run["hour"].dump());
        EXPECT_EQ(run["delayMinutes"].dump(), run["hour"] == 0 || run["hour"] == 12 ? "[453,456]" : "[386,389]");
    }
    EXPECT_EQ(ifs["fields"].dump(), R"(["wind","pressure","clouds","rain","temp","snow"])");
    EXPECT_EQ(model_object(*body, "aigfs")["fields"].dump(), R"(["wind","pressure","rain","temp"])");
    EXPECT_EQ(model_object(*body, "gdps")["cycles"].dump(), "[0,12]");

    // Iterating gives the keys in the order they are written, which is not alphabetical.
    std::vector<std::string> keys;
    for (const auto& [key, value] : icon.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "label", "provider", "ai", "product", "coverage", "fields", "fetched",
                                        "cycles", "publishedCycles", "runs", "delayMinutes", "attribution", "newest"}));
}

// The two answers may differ on the same catalogue. The 00Z run has only reached 24 hours, 9 leads
// at a step of 3, and is still reported as newest. The default cycle stays at the run six hours
// older, which has its 120 hours.
TEST(RunsBody, NewestIsTheNewestCompleteCycleWhileTheDefaultWaitsForTwoDays) {
    LookupData data;
    data.record_run("ecmwf-ifs", cycle_at(-6), every(0, 120, 3));
    data.record_run("ecmwf-ifs", cycle_at(0), every(0, 24, 3));
    auto body = runs_body({}, {}, data.lookup().catalogue);
    ASSERT_TRUE(body) << body.error().message;
    EXPECT_EQ(model_object(*body, "ecmwf-ifs")["newest"].dump(),
              R"({"cycle":"2026-09-10T00:00:00Z","leads":9,"maxLead":24})");
    auto chosen = complete_cycles(data.lookup().catalogue, model("ecmwf-ifs"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, cycle_at(-6));
}

// The newest cycle with at least 48 hours wins, and 48 itself is enough. If no cycle gets that
// far, the newest is taken all the same, as with 12 and 24 hours in the last case. An empty
// catalogue is a success without a cycle, not an error.
TEST(CompleteCycles, TheNewestThatReachesItsThreshold) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::uint32_t>> runs;  // cycle hour, last lead every 6 h
        std::optional<int> want;
    };
    const Case cases[] = {
        {"no cycle", {}, std::nullopt},
        {"newest still arriving", {{0, 120}, {6, 24}}, 0},
        {"newest has two days", {{0, 120}, {6, 48}}, 6},
        {"none has two days: the newest", {{0, 12}, {6, 24}}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new catalogue for each case, so that runs recorded for one do not count in the next.
        LookupData data;
        for (auto [hour, last] : c.runs) data.record_run("ecmwf-aifs", cycle_at(hour), every(0, last, 6));
        auto chosen = complete_cycles(data.lookup().catalogue, model("ecmwf-aifs"));
        ASSERT_TRUE(chosen);
        if (c.want) {
            EXPECT_EQ(*chosen, cycle_at(*c.want));
        } else {
            EXPECT_EQ(*chosen, std::nullopt);
        }
    }
}

// A catalogue that cannot be read must not look like an empty one: both functions return an error
// with status 500, and the database's own text stays in the message.
TEST(RunsBody, AnUnreadableCatalogueIs500WithItsChain) {
    LookupData data;
    data.break_catalogue();
    auto body = runs_body({}, {}, data.lookup().catalogue);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().status, 500);
    EXPECT_NE(body.error().message.find("no such table"), std::string::npos) << body.error().message;
    auto chosen = complete_cycles(data.lookup().catalogue, model("gdps"));
    ASSERT_FALSE(chosen);
    EXPECT_EQ(chosen.error().status, 500);
}

// A grid is global when its columns go round the whole circle: 1440 × 0.25 and 360 × 1 both make
// 360°, while 40 × 0.0625 is only 2.5°. The starting longitude and the number of rows do not
// matter, as the first two cases show.
TEST(RunJson, GlobalGridsAndTheBytesOfTheValues) {
    struct Case {
        const char* name;
        wind::LatLonGrid grid;
        bool global;
    };
    const Case cases[] = {
        {"1440 columns of 0.25°", {1440, 3, 90, 0, 0.25, 0.25}, true},
        {"360 columns of 1°", {360, 2, 90, -180, 1, 1}, true},
        {"a regional box", {40, 3, 70.5, -23.5, 0.0625, 0.0625}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json out = Json::array();
        // run_json appends to the array it is given. The duration is the delay from a run's cycle
        // to its switch time.
        run_json(std::vector{memory_run(cycle_at(6), {0, 3}, "gfs", c.grid)}, std::chrono::hours(6), out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]["grid"]["global"], c.global);
        // u, v and pressure, two leads, two bytes each.
        EXPECT_EQ(out[0]["bytes"], 2 * 3 * 2 * c.grid.points());
    }
    Json out = Json::array();
    // Twelve grid points × 3 fields × 2 leads × 2 bytes make the 144. The switch time is 06:00
    // plus the 6 hours passed in. The grid is built with a positive latitude step but written with
    // dlat -1, as its rows run south from lat0.
    run_json(std::vector{memory_run(cycle_at(6), {0, 3}, "gfs", {4, 3, 10, 0, 1, 1})}, std::chrono::hours(6), out);
    EXPECT_EQ(out[0].dump(),
              R"({"model":"gfs","cycle":"2026-09-10T06:00:00Z","switchTime":"2026-09-10T12:00:00Z","leads":[0,3],)"
              R"("grid":{"nx":4,"ny":3,"lat0":10.0,"lon0":0.0,"dlat":-1.0,"dlon":1.0,"global":false},)"
              R"("hasMsl":true,"bytes":144})");
}

// The same four codes are asked of each model, and a kind without a source is left out without an
// error. The names keep the order of the codes.
TEST(DisplayKinds, OnlyTheKindsAModelHasASourceFor) {
    const std::vector<std::uint8_t> four{0, 1, 2, 3};
    EXPECT_EQ(fields::display_kinds(four, model("gfs")),
              (std::vector<std::string_view>{"clouds", "rain", "temp", "snow"}));
    EXPECT_EQ(fields::display_kinds(four, model("gdps")), (std::vector<std::string_view>{"clouds", "rain", "temp"}));
    EXPECT_EQ(fields::display_kinds(four, model("aigfs")), (std::vector<std::string_view>{"rain", "temp"}));
}

// The result follows the order of the cycles asked for, not that of the loaded runs. One missing
// cycle fails the whole call, and the error names the first: both -6 and -12 are absent, and the
// message speaks of the 18Z run of the day before, which is -6.
TEST(RunsOfCycles, EachCycleItsRunOrTheFirstMissing) {
    const std::vector<wind::SharedRun> loaded{memory_run(cycle_at(0), {0, 3}), memory_run(cycle_at(6), {0, 3})};
    auto found = runs_of_cycles(std::vector{cycle_at(6), cycle_at(0)}, loaded);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (std::vector{loaded[1], loaded[0]}));
    auto gone = runs_of_cycles(std::vector{cycle_at(6), cycle_at(-6), cycle_at(-12)}, loaded);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().chain(), "the run of 2026-09-09T18Z is no longer held");
    EXPECT_EQ(cycle_texts(loaded), (std::vector<std::string>{"2026-09-10T00Z", "2026-09-10T06Z"}));
}

}  // namespace
}  // namespace mrv::api
