/*
 * Checks which loaded runs a wind request gets and how that choice is written as JSON. For GFS the
 * runs in the store are filtered by the present time and by length and then blended; another model
 * gives a single run, which has to cover the start. Tests that need runs put them in the store or
 * the cache before they ask. Hours count from 2026-09-10 00:00 UTC, and at() turns them into
 * seconds, so at(9) is 09:00 that day.
 */
#include "api/weather/run_for_request.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "api/lookup_fixture.hpp"

namespace mrv::api {
namespace {

using testing_support::at;
using testing_support::cycle_at;
using testing_support::every;
using testing_support::instant_at;
using testing_support::LookupData;
using testing_support::memory_run;

using testing_support::model;

std::vector<int> cycle_hours(const std::vector<wind::SharedRun>& runs) {
    std::vector<int> out;
    for (const wind::SharedRun& r : runs) out.push_back(int((r->cycle - cycle_at(0)).count() / 3600));
    return out;
}

TEST(SelectRuns, ByThePresentAndTwoDays) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::uint32_t>> runs;  // cycle hour, last lead
        double now;  // hours after 2026-09-10 00:00 UTC
        std::vector<int> want;
    };
    // The 6 h passed below is the delay after which a run is due, so 06Z falls due at 12:00.
    // Before that it needs 48 h of leads; 47 h is not enough. When no run reaches 48 h all are
    // kept: at 11:00 only 00Z is due, yet both are wanted.
    const Case cases[] = {
        {"06Z due at 13:00", {{0, 384}, {6, 30}}, 13, {0, 6}},
        {"06Z neither due nor two days long at 11:00", {{0, 384}, {6, 30}}, 11, {0}},
        {"06Z two days long before it is due", {{0, 384}, {6, 48}}, 11, {0, 6}},
        {"06Z 47 h long before it is due", {{0, 384}, {6, 47}}, 11, {0}},
        {"no run reaches two days: all of them", {{0, 24}, {6, 24}}, 11, {0, 6}},
        {"none due, none two days long: all of them", {{6, 12}, {12, 6}}, 1, {6, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<wind::SharedRun> runs;
        for (auto [hour, last] : c.runs) {
            // The leads go in steps of 3 h, and a last lead off that grid is added by itself: 47
            // gives 0 to 45 and then 47, so the run is exactly as long as the case says.
            std::vector<std::uint32_t> leads = every(0, last - last % 3, 3);
            if (leads.back() != last) leads.push_back(last);
            runs.push_back(memory_run(cycle_at(hour), leads));
        }
        EXPECT_EQ(cycle_hours(select_runs(runs, instant_at(c.now), std::chrono::hours(6))), c.want);
    }
}

TEST(RunCovers, FromTheFirstLeadIncludedToTheLastExcluded) {
    const wind::SharedRun run = memory_run(cycle_at(0), every(3, 240, 3), "ecmwf-ifs");
    // The run has no lead 0, so its cover begins at 03:00 and not at its cycle. The step of 0.001
    // is a millisecond.
    EXPECT_FALSE(run_covers(*run, at(3) - 0.001));
    EXPECT_TRUE(run_covers(*run, at(3)));
    EXPECT_TRUE(run_covers(*run, at(239.999)));
    EXPECT_FALSE(run_covers(*run, at(240)));
}

class RunForRequest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store takes a Run of its own, hence the copy out of the shared one. 00Z reaches 384
        // h, 06Z only 6 + 30 = 36 h after midnight, and at 13:00 both are due.
        data_.store().insert(wind::Run(*memory_run(cycle_at(0), every(0, 384, 3))));
        data_.store().insert(wind::Run(*memory_run(cycle_at(6), every(0, 30, 3))));
        data_.set_now(instant_at(13));
    }
    LookupData data_;
};

TEST_F(RunForRequest, TheGamesBlendOfTheRunsDueNow) {
    auto chosen = run_for_request(data_.lookup(), model("gfs"), std::nullopt, at(9), at(18), 3);
    ASSERT_TRUE(chosen) << chosen.error().message;
    EXPECT_EQ(chosen->model, "gfs");
    EXPECT_EQ(chosen->cycle, cycle_at(6));
    EXPECT_EQ(chosen->last_lead, 30u);
    // The end belongs to the whole blend, not to the newest run that gives cycle and last lead:
    // 06Z stops at 36 h, but 00Z goes on to 384 h.
    EXPECT_EQ(chosen->end, at(384));
    ASSERT_NE(chosen->source.as_blend(), nullptr);
    EXPECT_EQ(chosen->source.as_blend()->runs().size(), 2u);
    // 00Z serves 09:00 to 12:00 alone. 06Z is due at 12:00, and for one step of 3 h it is blended
    // from 00Z, which blendFrom names; from 15:00 it stands alone.
    EXPECT_EQ(wind_source_json(*chosen).dump(),
              R"({"model":"gfs","cycle":"2026-09-10T06:00:00Z","lastLead":30,"end":"2026-09-26T00:00:00Z",)"
              R"("wind":"game","step":3,"segments":[)"
              R"({"cycle":"2026-09-10T00:00:00Z","from":"2026-09-10T09:00:00Z","to":"2026-09-10T12:00:00Z"},)"
              R"({"cycle":"2026-09-10T06:00:00Z","from":"2026-09-10T12:00:00Z","to":"2026-09-10T15:00:00Z",)"
              R"("blendFrom":"2026-09-10T00:00:00Z"},)"
              R"({"cycle":"2026-09-10T06:00:00Z","from":"2026-09-10T15:00:00Z","to":"2026-09-10T18:00:00Z"}]})");
}

TEST_F(RunForRequest, AGivenCycleKeepsTheBlendToItAndOlderRuns) {
    auto chosen = run_for_request(data_.lookup(), model("gfs"), "2026091000", at(9), at(18), 1);
    ASSERT_TRUE(chosen) << chosen.error().message;
    EXPECT_EQ(chosen->cycle, cycle_at(0));
    // 06Z is loaded and due but newer than the cycle asked for, so one run is left.
    EXPECT_EQ(chosen->source.as_blend()->runs().size(), 1u);
    EXPECT_EQ(chosen->source.as_blend()->step(), 1u);
}

TEST_F(RunForRequest, TheSegmentsEndAtTheWindowOrTheBlend) {
    struct Case {
        const char* name;
        double until;
        double last_to;
    };
    // An end equal to the start still leaves a segment, from 09:00 to 09:00. An end past the blend
    // is cut to 384 h, and NaN, which is neither below nor above any number, must land there too.
    const Case cases[] = {
        {"an end before the start", at(9), at(9)},
        {"an end beyond the blend", at(1000), at(384)},
        {"an end that is not a number", std::nan(""), at(384)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chosen = run_for_request(data_.lookup(), model("gfs"), std::nullopt, at(9), c.until, 3);
        ASSERT_TRUE(chosen) << chosen.error().message;
        ASSERT_TRUE(chosen->segments && !chosen->segments->empty());
        EXPECT_EQ(chosen->segments->front().from, at(9));
        EXPECT_EQ(chosen->segments->back().to, c.last_to);
    }
}

TEST_F(RunForRequest, Refusals) {
    struct Case {
        const char* name;
        std::optional<std::string_view> cycle;
        double start;
        http::ApiError want;
    };
    // 385.5 h is 16 days and 1.5 h, hence 01:30 on the 26th. A cycle that reads but is not loaded
    // is 404; one with the hour 03 does not read and is 400.
    const Case cases[] = {
        {"a start before every run",
         std::nullopt,
         at(-1),
         {"no loaded run covers the start 2026-09-09 23:00 UTC", 400}},
        {"a start beyond every run",
         std::nullopt,
         at(385.5),
         {"no loaded run covers the start 2026-09-26 01:30 UTC", 400}},
        {"a cycle not loaded", "2026091012", at(13), {"cycle 2026-09-10T12Z is not loaded", 404}},
        {"a cycle that does not read", "2026091003", at(13), {"bad cycle 2026091003", 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chosen = run_for_request(data_.lookup(), model("gfs"), c.cycle, c.start, c.start, 3);
        ASSERT_FALSE(chosen);
        EXPECT_EQ(chosen.error(), c.want);
    }
}

TEST(RunForRequestEmpty, NoRunLoaded) {
    LookupData data;
    auto chosen = run_for_request(data.lookup(), model("gfs"), std::nullopt, at(0), at(0), 3);
    ASSERT_FALSE(chosen);
    EXPECT_EQ(chosen.error(),
              (http::ApiError{"no run is loaded (mrv-api --fetch, or mrv-fetch latest then POST /api/reload)", 503}));
}

TEST(RunForRequestOther, OneRunThatMustCoverTheStart) {
    LookupData data;
    {
        // The cache is filled under its lock, and the inner block gives the lock back before the
        // requests below use the same cache.
        auto held = data.others_lock().lock();
        data.others().insert(memory_run(cycle_at(0), every(3, 240, 3), "ecmwf-ifs"));
    }
    struct Case {
        const char* name;
        double start;
        bool covered;
    };
    const Case cases[] = {
        {"the first lead", at(3), true},
        {"before the first lead", at(2.5), false},
        {"just before the last lead", at(239.5), true},
        {"the last lead", at(240), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chosen = run_for_request(data.lookup(), model("ecmwf-ifs"), "2026-09-10T00", c.start, c.start + 3600, 3);
        if (c.covered) {
            ASSERT_TRUE(chosen) << chosen.error().message;
            EXPECT_EQ(wind_source_json(*chosen).dump(),
                      R"({"model":"ecmwf-ifs","cycle":"2026-09-10T00:00:00Z","lastLead":240,)"
                      R"("end":"2026-09-20T00:00:00Z","wind":"newest"})");
        } else {
            ASSERT_FALSE(chosen);
            EXPECT_EQ(chosen.error().status, 400);
            // The message ends with the start, which differs by case, so only the fixed part is
            // compared; the check after the loop pins a whole message.
            const std::string_view head = "the run of ECMWF IFS 0.25° (2026-09-10T00Z) does not cover the start ";
            EXPECT_EQ(chosen.error().message.substr(0, head.size()), head);
        }
    }
    auto exact = run_for_request(data.lookup(), model("ecmwf-ifs"), "2026-09-10T00", at(240), at(240), 3);
    ASSERT_FALSE(exact);
    EXPECT_EQ(exact.error().message,
              "the run of ECMWF IFS 0.25° (2026-09-10T00Z) does not cover the start 2026-09-20 00:00 UTC");
}

TEST(WindSourceJson, TheStepOfABlendUnderAnOffset) {
    auto blend = wind::RunBlend::shared({memory_run(cycle_at(0), every(0, 120, 3))}, std::chrono::hours(6), 1);
    ASSERT_TRUE(blend);
    ChosenWind chosen = run_last_time(memory_run(cycle_at(0), every(0, 120, 3)));
    EXPECT_EQ(wind_source_json(chosen).dump(),
              R"j({"model":"gfs","cycle":"2026-09-10T00:00:00Z","lastLead":120,"end":"2026-09-15T00:00:00Z",)j"
              R"j("wind":"newest"})j");
    // The blend is wrapped in an offset, and its step must still be found through the wrapper. The
    // wind stays "newest" and no segments appear, as only the source is replaced.
    chosen.source = wind::WindSource::offset(wind::WindSource::blend(*blend), std::nullopt, 2, 10, at(0));
    // The end is rounded to milliseconds: 0.4 ms past the second vanishes, and no fraction is
    // written.
    chosen.end = at(120) + 0.0004;
    EXPECT_EQ(wind_source_json(chosen).dump(),
              R"j({"model":"gfs","cycle":"2026-09-10T00:00:00Z","lastLead":120,"end":"2026-09-15T00:00:00Z",)j"
              R"j("wind":"newest","step":1})j");
    // 99.6 ms rounds up to .100; cutting off would give .099.
    chosen.end = at(120) + 0.0996;
    EXPECT_EQ(wind_source_json(chosen)["end"], "2026-09-15T00:00:00.100Z");
}

TEST(SailWindSource, TheHeldRoutesRunsFoundAgain) {
    wind::WindStore store(std::chrono::hours(6));
    store.insert(wind::Run(*memory_run(cycle_at(0), every(0, 120, 3))));
    store.insert(wind::Run(*memory_run(cycle_at(12), every(0, 120, 3))));
    auto source = sail_wind_source(std::vector{cycle_at(0), cycle_at(12)}, std::chrono::hours(6), 3, store);
    ASSERT_TRUE(source) << source.error().chain();
    ASSERT_NE(source->as_blend(), nullptr);
    EXPECT_EQ(source->as_blend()->runs().size(), 2u);
    // 06Z was never stored. One missing run fails the whole source and is named, rather than
    // leaving a blend of the rest.
    auto gone = sail_wind_source(std::vector{cycle_at(0), cycle_at(6)}, std::chrono::hours(6), 3, store);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().chain(), "the run of 2026-09-10T06Z is no longer held");
    // The cycle is in the store, but a blend takes it only once, so the repeat is an error and is
    // not dropped silently.
    auto twice = sail_wind_source(std::vector{cycle_at(0), cycle_at(0)}, std::chrono::hours(6), 3, store);
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().chain(), "two runs of one cycle");
}

}  // namespace
}  // namespace mrv::api
