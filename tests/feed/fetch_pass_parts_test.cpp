// The pieces of the fetch pass that need no download: the run before's window, the first-hours
// rule, publishing runs, the plan update and the archive keeping.
#include <gtest/gtest.h>

#include "feed/archive_keeping.hpp"
#include "feed/fetch_plan_update.hpp"
#include "feed/pass_fixture.hpp"
#include "feed/publish_run.hpp"
#include "feed_models.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono_literals;

// The window names the cycle six hours before the newest one and how many hours of it to take.
// With 12Z newest and a 6 h delay that is 06Z to 15 h, and 06Z plus 15 h is 21:00Z, which is also
// where the window ends. The end is exclusive: at 20:59:59Z the window is still given, at
// 21:00:00Z there is none. With one run kept there is no place for a second, so the answer is
// empty at any delay tried here.
TEST(RunBeforeWindow, Cases) {
    struct Case {
        const char* name;
        const char* newest;
        const char* now;
        std::chrono::nanoseconds delay;
        std::uint64_t runs;
        std::optional<feed::RunBeforeWindow> want;
    };
    // The last case rounds a part hour upwards. Against the 6 h cases the delay is half an hour
    // shorter, which would make 14.5 h, and the window still says 15. It also crosses midnight:
    // the run before 2026091000 is 18Z of the day before.
    const Case cases[] = {
        {"12Z at 12:30Z, 6 h, 2 runs", "2026091012", "2026-09-10T12:30:00Z", 6h, 2,
         feed::RunBeforeWindow{cycle_of("2026091006"), 15}},
        {"one run kept", "2026091012", "2026-09-10T12:30:00Z", 6h, 1, std::nullopt},
        {"now at the window's end", "2026091012", "2026-09-10T21:00:00Z", 6h, 2, std::nullopt},
        {"a second before the end", "2026091012", "2026-09-10T20:59:59Z", 6h, 2,
         feed::RunBeforeWindow{cycle_of("2026091006"), 15}},
        {"a delay of 5 h 30 is taken up to 15 h", "2026091000", "2026-09-10T01:00:00Z", 5h + 30min, 3,
         feed::RunBeforeWindow{cycle_of("2026090918"), 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feed::run_before_window(cycle_of(c.newest), at(c.now), c.delay, c.runs), c.want);
    }
}

// The question is put for the 12Z run in each case, against what the store already holds. A newer
// run settles it however short it is, here 18Z with 3 h. The same run settles it from 48 h on, so
// 47 h is still too little. An older run does not count, even one reaching 120 h.
TEST(NeedsFirstHours, Cases) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::uint32_t>> stored;  // cycle, last lead
        bool want;
    };
    const Case cases[] = {
        {"a newer run stored", {{"2026091018", 3}}, false},
        {"this run at 48 h", {{"2026091012", 48}}, false},
        {"this run at 47 h", {{"2026091012", 47}}, true},
        {"an older run only", {{"2026091006", 120}}, true},
        {"none stored", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PassWorld w = pass_world(dir.path(), "2026-09-10T16:00:00Z");
        // The run gets lead 0 and the last lead and nothing between. The 48 h case therefore
        // passes with two leads, which shows that the rule looks at how far the run reaches and
        // not at how many leads it has.
        for (const auto& [cycle, last] : c.stored) store_runs(*w.state, {tiny_run(cycle_of(cycle), {0, last})});
        EXPECT_EQ(feed::needs_first_hours(*w.state, cycle_of("2026091012")), c.want);
    }
}

// Two runs are stored and a third, newer one is published from the catalogue. The store ends with
// the two newest, so 00Z makes room for 12Z, and the status gets its time of loading.
TEST(PublishRun, KeepsTheNewestRunsAndStampsTheStatus) {
    TempDir dir;
    PassWorld w = pass_world(dir.path(), "2026-09-10T16:00:00Z");
    store_runs(*w.state, {tiny_run(cycle_of("2026091000"), {0, 1}), tiny_run(cycle_of("2026091006"), {0, 1})});
    catalogue_wind(*w.state, *w.catalogue, model("gfs"), cycle_of("2026091012"), {0, 1, 2});
    LogCapture log;
    // The 3 is the number of leads wanted. They are hourly from lead 0, so the last one is lead 2
    // and the event reads leads=3 to_h=2.
    ASSERT_TRUE(
        feed::publish_run(*w.state, *w.catalogue, cycle_of("2026091012"), 3, true, feed::PublishMode::NewestComplete));
    EXPECT_EQ(stored_cycles(*w.state), (std::vector<std::string>{"2026-09-10T06Z", "2026-09-10T12Z"}));
    EXPECT_TRUE(status_of(*w.state, "gfs").last_loaded);
    EXPECT_NE(log.text().find("the newest GFS run is loaded, complete: the map and the router are on it "
                              "cycle=2026-09-10T12Z leads=3 to_h=2"),
              std::string::npos)
        << log.text();
}

// A run grows over two publishings of the same cycle. The first loads leads 0 to 39, the second
// finds 90 in the catalogue and reports 90 - 40 = 50 added. The stored run is replaced by a longer
// one, not changed in place, because a reader may be working on the old one at that moment.
TEST(PublishRun, ExtendsAStoredRunByItsNewLeadsOnly) {
    TempDir dir;
    PassWorld w = pass_world(dir.path(), "2026-09-10T16:00:00Z");
    const fetch::Cycle cycle = cycle_of("2026091012");
    catalogue_wind(*w.state, *w.catalogue, model("gfs"), cycle, lead_range(0, 39));
    LogCapture log;
    ASSERT_TRUE(feed::publish_run(*w.state, *w.catalogue, cycle, 40, true, feed::PublishMode::NewestPartial));
    // This handle is taken between the two publishings and held across the second. Taken later, it
    // would refer to the longer run and the check on the reader's copy would prove nothing.
    wind::SharedRun first = w.state->runs.get(cycle);
    catalogue_wind(*w.state, *w.catalogue, model("gfs"), cycle, lead_range(40, 89));
    ASSERT_TRUE(feed::publish_run(*w.state, *w.catalogue, cycle, 90, true, feed::PublishMode::NewestPartial));
    const std::string text = log.text();
    EXPECT_NE(text.find("leads=40 to_h=39"), std::string::npos) << text;
    EXPECT_NE(text.find("leads=90 to_h=89"), std::string::npos) << text;
    EXPECT_NE(text.find("50 leads added"), std::string::npos) << text;
    // The text comes with both publishings, also with the second, whose run already reaches 89 h.
    // It belongs to the partial mode and does not depend on how far the run has come.
    EXPECT_EQ(count_of(text, "the map and the router take it once it reaches 48 h"), 2u);
    // The reader of the first run keeps it whole.
    EXPECT_EQ(first->leads.size(), 40u);
    EXPECT_EQ(w.state->runs.get(cycle)->leads.size(), 90u);
}

// Cycle 06Z is published in each case, and the store, the time of loading and the log must show no
// trace of it. Three of the cases are skips that count as success: the cycle is older than both
// stored runs, zero leads are wanted, or the stored run already has the two leads wanted. A
// catalogue without lead 0 is an error, since leads 1 to 3 alone do not make a run.
TEST(PublishRun, SkipsAndFailuresChangeNothing) {
    struct Case {
        const char* name;
        std::vector<const char*> stored;
        std::vector<std::uint32_t> catalogued;
        std::uint64_t wanted;
        const char* error;  // empty: success
    };
    const Case cases[] = {
        {"an older cycle with the store full", {"2026091012", "2026091018"}, {0, 1}, 2, ""},
        {"no lead wanted", {}, {0, 1}, 0, ""},
        {"the stored run holds the wanted leads", {"2026091006"}, {0, 1}, 2, ""},
        {"no lead 0",
         {},
         {1, 2, 3},
         3,
         "gfs 2026-09-10T06Z has no lead 0 h with both wind components in the catalogue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PassWorld w = pass_world(dir.path(), "2026-09-10T16:00:00Z");
        for (const char* cycle : c.stored) store_runs(*w.state, {tiny_run(cycle_of(cycle), {0, 1})});
        // The snapshot is taken after the case's own runs are stored and before publishing, so a
        // later difference can come from publish_run alone.
        const auto before = stored_cycles(*w.state);
        catalogue_wind(*w.state, *w.catalogue, model("gfs"), cycle_of("2026091006"), c.catalogued);
        LogCapture log;
        auto r = feed::publish_run(*w.state, *w.catalogue, cycle_of("2026091006"), c.wanted, true,
                                   feed::PublishMode::RunBefore);
        if (*c.error) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().chain(), c.error);
        } else {
            EXPECT_TRUE(r);
        }
        EXPECT_EQ(stored_cycles(*w.state), before);
        EXPECT_FALSE(status_of(*w.state, "gfs").last_loaded);
        // This also holds for the failing case: the error goes back to the caller, and no event
        // may claim that a run was loaded.
        EXPECT_EQ(log.text().find("loaded"), std::string::npos) << log.text();
    }
}

// The steps change from 0-120/1,123-384/3 to 0-120/1,123-240/3. That leaves 121 hourly leads and
// (240 - 123) / 3 + 1 = 40 three-hourly ones, 161 together, which is the number the plan, the gfs
// status and the log event must agree on.
TEST(UpdateFetchPlan, AddsModelsAndChangesSteps) {
    TempDir dir;
    PassWorld w = pass_world(dir.path(), "2026-09-10T16:00:00Z", {"gfs"}, "0-120/1,123-384/3");
    LogCapture log;
    // The list names ecmwf-ifs twice and puts it before gfs. The plan must hold it once and keep
    // gfs in front, and the answer names ecmwf-ifs as added a single time. The 3 days are what the
    // plan already has, so keepDays stays false.
    auto applied = feed::update_fetch_plan(*w.state, {"ecmwf-ifs", "gfs", "ecmwf-ifs"}, "0-120/1,123-240/3", 3);
    ASSERT_TRUE(applied) << applied.error().chain();
    EXPECT_EQ(feed::settings_applied_json(*applied).dump(),
              R"({"added":["ecmwf-ifs"],"removed":[],"steps":true,"keepDays":false})");
    const feed::FetchPlan plan = feed::current_plan(*w.state);
    ASSERT_EQ(plan.models.size(), 2u);
    EXPECT_EQ(plan.models[0]->id, "gfs");
    EXPECT_EQ(plan.models[1]->id, "ecmwf-ifs");
    EXPECT_EQ(plan.gfs_leads.size(), 161u);
    EXPECT_EQ(status_of(*w.state, "gfs").expected, 161u);
    EXPECT_TRUE(status_of(*w.state, "ecmwf-ifs").enabled);
    // A wait of zero only asks whether a wake is pending. It also takes that wake, and so the same
    // question after the second update tells whether that update raised a new one.
    EXPECT_TRUE(w.state->wake.wait_for(0s));

    // The same settings again: nothing changed, no event, no wake.
    auto again = feed::update_fetch_plan(*w.state, {"ecmwf-ifs"}, "0-120/1,123-240/3", 3);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, feed::SettingsApplied{});
    EXPECT_FALSE(w.state->wake.wait_for(0s));
    EXPECT_EQ(count_of(log.text(), "the fetch loop's plan changed"), 1u);
    EXPECT_NE(log.text().find("added=ecmwf-ifs removed= steps=161 keep_days=3"), std::string::npos) << log.text();
}

// The cases fix the order of the checks. The lead text is read before the model names, and the
// names are checked before the fetching switch, so an unknown model is refused even with fetching
// off. With fetching off, valid settings are accepted with an empty answer and change nothing.
// After each case the plan, the wake and the status entries must be as they were.
TEST(UpdateFetchPlan, RefusalsAndFetchingOff) {
    struct Case {
        const char* name;
        bool fetching;
        std::vector<std::string> models;
        const char* leads;
        const char* error;
    };
    const Case cases[] = {
        {"an unknown model", true, {"foo"}, "0-60/1", "unknown model foo"},
        {"a bad lead text before an unknown model", true, {"foo"}, "0-", "bad lead in 0-"},
        {"fetching off, an unknown model", false, {"foo"}, "0-60/1", "unknown model foo"},
        {"fetching off", false, {"icon-eu"}, "0-30/1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PassWorld w = pass_world(dir.path(), "2026-09-10T16:00:00Z", {"gfs", "ecmwf-ifs"});
        w.state->fetching = c.fetching;
        const feed::FetchPlan before = feed::current_plan(*w.state);
        // The 9 differs from the 3 days used in the test above, so a refused call that had already
        // written part of its settings would show in the comparison of keep_days.
        auto r = feed::update_fetch_plan(*w.state, c.models, c.leads, 9);
        if (*c.error) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message(), c.error);
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ(*r, feed::SettingsApplied{});
        }
        const feed::FetchPlan after = feed::current_plan(*w.state);
        EXPECT_EQ(after.models, before.models);
        EXPECT_EQ(after.gfs_leads, before.gfs_leads);
        EXPECT_EQ(after.keep_days, before.keep_days);
        EXPECT_FALSE(w.state->wake.wait_for(0s));
        EXPECT_FALSE(has_status(*w.state, "icon-eu"));
    }
}

// The cutoff is the present time less whole days, so three days back falls on the same 12:34:56.
// UINT32_MAX days is more than eleven million years, past the earliest year a calendar date can
// hold, and gives no cutoff instead of a wrapped date that could lie in the future.
TEST(KeepCutoff, SaturatesBeforeTheEarliestDate) {
    const auto now = std::chrono::floor<std::chrono::seconds>(at("2026-09-10T12:34:56Z"));
    EXPECT_EQ(feed::keep_cutoff(now, 3), std::chrono::floor<std::chrono::seconds>(at("2026-09-07T12:34:56Z")));
    EXPECT_EQ(feed::keep_cutoff(now, 0), now);
    EXPECT_EQ(feed::keep_cutoff(now, UINT32_MAX), std::nullopt);
}

// At 2026-09-10T12:34:56Z three days put the cutoff at 12:34:56Z on the 7th, so the 00Z and 12Z
// cycles lie before it and 18Z after it. Zero days lets nothing go, although keep_cutoff answers 0
// with the present time, before which all these cycles lie. A GFS run held in memory keeps its
// cycle in the archive: with 12Z stored, 00Z alone goes.
TEST(KeepArchive, Cases) {
    struct Case {
        const char* name;
        std::uint32_t days;
        bool keep_gfs;
        const char* stored;  // a GFS run in memory, or empty
        std::vector<std::string> gfs_left;
        std::vector<std::string> ifs_left;
        const char* event;  // a text the log holds, or empty for no event
    };
    const std::vector<std::string> all_gfs{"2026-09-07T00Z", "2026-09-07T12Z", "2026-09-07T18Z"};
    const std::vector<std::string> recent_gfs{"2026-09-07T18Z"};
    const std::vector<std::string> all_ifs{"2026-09-07T12Z", "2026-09-07T18Z"};
    const std::vector<std::string> recent_ifs{"2026-09-07T18Z"};
    const Case cases[] = {
        {"3 days", 3, false, "", recent_gfs, recent_ifs, "older cycles let go model=gfs cycles=2 messages=12"},
        {"keep_gfs", 3, true, "", all_gfs, recent_ifs, "older cycles let go model=ecmwf-ifs cycles=1"},
        {"0 days", 0, false, "", all_gfs, all_ifs, ""},
        {"days beyond the calendar", UINT32_MAX, false, "", all_gfs, all_ifs, ""},
        {"a GFS run in memory before the cutoff",
         3,
         false,
         "2026090712",
         {"2026-09-07T12Z", "2026-09-07T18Z"},
         recent_ifs,
         "older cycles let go model=gfs cycles=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PassWorld w = pass_world(dir.path(), "2026-09-10T12:34:56Z");
        for (const std::string& cycle : all_gfs) {
            catalogue_wind(*w.state, *w.catalogue, model("gfs"), *fetch::parse_cycle(cycle), {0, 1});
        }
        for (const std::string& cycle : all_ifs) {
            catalogue_wind(*w.state, *w.catalogue, model("ecmwf-ifs"), *fetch::parse_cycle(cycle), {0});
        }
        if (*c.stored) store_runs(*w.state, {tiny_run(cycle_of(c.stored), {0})});
        // The plan is a copy with two fields changed and goes to keep_archive as an argument. The
        // plan inside the state stays as the fixture made it.
        feed::FetchPlan plan = feed::current_plan(*w.state);
        plan.keep_days = c.days;
        plan.keep_gfs = c.keep_gfs;
        LogCapture log;
        feed::keep_archive(*w.state, *w.catalogue, plan);
        // The cycles are read back from the catalogue under the model's first product and written
        // in the same text form as the expected lists, so order counts in the comparison too.
        const auto left = [&](std::string_view id) {
            std::vector<std::string> out;
            const auto cycles = w.catalogue->cycles(id, model(id).products.front());
            for (fetch::Cycle cy : cycles.value()) out.push_back(fetch::cycle_text(cy));
            return out;
        };
        EXPECT_EQ(left("gfs"), c.gfs_left);
        EXPECT_EQ(left("ecmwf-ifs"), c.ifs_left);
        if (*c.event) {
            EXPECT_NE(log.text().find(c.event), std::string::npos) << log.text();
        } else {
            EXPECT_EQ(log.text().find("older cycles let go"), std::string::npos) << log.text();
        }
    }
}

// A model taken out of the plan waits in dropped_models until drop_unfetched_models deletes its
// catalogue entries, archive directory, status entry and cached runs. A model put back before that
// turn must lose nothing. In each case the list ends empty, whether something was deleted or not.
TEST(DropUnfetchedModels, Cases) {
    struct Case {
        const char* name;
        // Mind the braces in the cases: {{}} is one update with an empty model list, while {} is
        // no update at all.
        std::vector<std::vector<std::string>> updates;  // the model lists applied in turn
        bool gfs_dropped;  // gfs pushed into the list by hand
        bool deleted;
    };
    const Case cases[] = {
        {"icon-eu removed", {{}}, false, true},
        {"removed and put back before the turn", {{}, {"icon-eu"}}, false, false},
        {"gfs in the list", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PassWorld w = pass_world(dir.path(), "2026-09-10T12:00:00Z", {"gfs", "icon-eu"}, "0-60/1");
        const fetch::Cycle cycle = cycle_of("2026091006");
        catalogue_wind(*w.state, *w.catalogue, model("icon-eu"), cycle, {0, 1});
        catalogue_wind(*w.state, *w.catalogue, model("gfs"), cycle, {0, 1});
        {
            // The lock lives as long as this block, so it is released before the calls under test.
            auto held = w.api->others.others_lock.lock();
            w.api->others.cache.insert(std::make_shared<const wind::Run>(tiny_run(cycle, {0, 1}, true, "icon-eu")));
        }
        feed::update_model_status(w.state->fetch_status, "icon-eu", [](feed::ModelStatus& s) { s.enabled = true; });
        for (const auto& models : c.updates) ASSERT_TRUE(feed::update_fetch_plan(*w.state, models, "0-60/1", 3));
        // An update keeps gfs in the plan even when it is not named, so this state is made by
        // hand. The pass over the list must clear the entry and still leave the GFS cycles alone.
        if (c.gfs_dropped) {
            auto held = w.state->plan_lock.write();
            w.state->plan.dropped_models.push_back(&fetch::gfs_model());
        }
        // The capture starts after the plan updates, so the log holds what drop_unfetched_models
        // writes and not the events of the set-up.
        LogCapture log;
        feed::drop_unfetched_models(*w.state, *w.catalogue);
        EXPECT_TRUE(feed::current_plan(*w.state).dropped_models.empty());
        const bool icon_left = !w.catalogue->cycles("icon-eu", model("icon-eu").products.front())->empty();
        EXPECT_EQ(icon_left, !c.deleted);
        EXPECT_EQ(fs::exists(w.state->data_dir / "archive" / "icon-eu"), !c.deleted);
        EXPECT_EQ(has_status(*w.state, "icon-eu"), !c.deleted);
        EXPECT_EQ(w.api->others.cache.runs().size(), c.deleted ? 0u : 1u);
        EXPECT_FALSE(w.catalogue->cycles("gfs", "0p25")->empty());
        EXPECT_EQ(
            log.text().find("a model no longer fetched: its runs deleted model=icon-eu cycles=1") != std::string::npos,
            c.deleted)
            << log.text();
    }
}

}  // namespace
}  // namespace mrv::api::test
