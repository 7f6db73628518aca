// One fetch pass against a loopback mirror host: finding the newest published cycle, the GFS
// run loaded in steps, quick passes, another model's cached runs, and a model leaving the plan.
#include <thread>

#include <gtest/gtest.h>

#include "feed/fetch_plan_update.hpp"
#include "feed/pass_fixture.hpp"
#include "feed_models.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono_literals;

// The inventory of lead 0 is what the probe asks for to learn whether a cycle is published. At
// 04:00Z the 00Z cycle is the newest candidate, so a script on this path fails the first probe and
// leaves the older cycles reachable.
const char* kGfs00Index = "/gfs.20260910/00/atmos/gfs.t00z.pgrb2.0p25.f000.idx";

// An absent inventory and a failing one are told apart. Absent means not yet published: the pass
// goes on to 18Z without a warning, and a host with nothing at all still ends in success with no
// cycle. A 500 means not known: the pass works on the older cycle and warns, and it fails when no
// probe got an answer.
TEST(FetchPassProbe, Cases) {
    struct Case {
        const char* name;
        bool tree;  // 2026-09-09T18Z on the host
        filehost::Script script;
        const char* warning;  // empty: none
        bool succeeds;
        const char* cycle;  // the status's cycle, or empty
    };
    filehost::Script failing;
    failing[kGfs00Index].statuses = {500};
    filehost::Script all_failing;
    all_failing["*"].statuses = {500};
    const Case cases[] = {
        {"the 00Z inventory absent", true, {}, "", true, "2026-09-09T18:00:00Z"},
        {"the 00Z inventory failing", true, failing,
         "a newer cycle could not be checked: working on 2026-09-09T18Z model=gfs error=", true,
         "2026-09-09T18:00:00Z"},
        {"nothing on the host", false, {}, "", true, ""},
        {"every probe failing", true, all_failing, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.tree) write_tree(dir.path() / "mirror", model("gfs"), "2026090918", lead_range(0, 3));
        // Without a tree nothing has made this directory yet, and the host is to serve an empty
        // one in those cases.
        fs::create_directories(dir.path() / "mirror");
        auto host = mirror_host(dir.path() / "mirror", c.script);
        ASSERT_TRUE(host);
        PassWorld w = pass_world(dir.path(), "2026-09-10T04:00:00Z", {"gfs"}, "0-3/1", 1, host->address());
        LogCapture log;
        auto r = run_pass(w, model("gfs"));
        EXPECT_EQ(bool(r), c.succeeds) << (r ? "" : r.error().chain());
        if (!c.succeeds) {
            EXPECT_NE(r.error().chain().find("500"), std::string::npos) << r.error().chain();
        }
        const std::string text = log.text();
        if (*c.warning) {
            EXPECT_NE(text.find(c.warning), std::string::npos) << text;
            EXPECT_NE(text.find("500"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("a newer cycle could not be checked"), std::string::npos) << text;
        }
        const feed::ModelStatus s = status_of(*w.state, "gfs");
        // The time of the check is written in the failing case as well, and the pass entry is
        // cleared there too, so a failure does not leave the status showing a pass under way.
        ASSERT_TRUE(s.last_check);
        // The pass's clock starts at 04:00Z and runs on: a pass under a sanitizer on a busy machine
        // takes seconds, while a wrong instant (the cycle's, the epoch) is hours away.
        EXPECT_GE(*s.last_check, at("2026-09-10T04:00:00Z"));
        EXPECT_LT(*s.last_check - at("2026-09-10T04:00:00Z"), 1min);
        EXPECT_EQ(feed::model_status_json(s)["cycle"].dump(), *c.cycle ? fmt::format("\"{}\"", c.cycle) : "null");
        EXPECT_FALSE(s.pass);
        if (!*c.cycle) {
            EXPECT_EQ(text.find("fetching"), std::string::npos) << text;
            EXPECT_TRUE(stored_cycles(*w.state).empty());
        }
    }
}

// With 61 hourly leads planned, the pass goes in three steps: leads 0 to 6 are 7 units with 54
// left, leads 7 to 48 are 42 units with 12 left, and the last step takes those 12. The run is
// published after each step, so it can be used long before the download ends.
TEST(FetchPass, NewestGfsCycleLoadedInSteps) {
    TempDir dir;
    write_tree(dir.path() / "mirror", model("gfs"), "2026090918", lead_range(0, 60));
    auto host = mirror_host(dir.path() / "mirror");
    ASSERT_TRUE(host);
    PassWorld w = pass_world(dir.path(), "2026-09-10T04:00:00Z", {"gfs"}, "0-60/1", 1, host->address());
    {
        // The block ends this capture before the second pass gets its own, whose log must not
        // contain a single fetch event.
        LogCapture log;
        ASSERT_TRUE(run_pass(w, model("gfs")));
        const std::string text = log.text();
        // The events for the steps begin with the same words, so each text runs far enough to tell
        // them apart. Cut down to "fetching the newest cycle", the fifth would already match the
        // first event.
        const char* order[] = {"fetching the newest cycle to 6 h first",
                               "the first 6 h fetched",
                               "fetching the newest cycle to 48 h first",
                               "the first 48 h fetched",
                               "fetching the newest cycle model=gfs",
                               "fetch pass done",
                               "fetching the fields for display",
                               "display pass done",
                               "the newest GFS run is loaded, complete: the map and the router are on it"};
        // Each search starts where the last text was found. A plain search over the whole log
        // would accept the events in a wrong order.
        std::size_t from = 0;
        for (const char* event : order) {
            SCOPED_TRACE(event);
            const std::size_t found = text.find(event, from);
            ASSERT_NE(found, std::string::npos) << text;
            from = found;
        }
        const std::string partial =
            "the newest GFS run is loaded as far as it has come: the map and the router take "
            "it once it reaches 48 h, or at once with no run before it";
        // The partial event comes after the 6 h step and after the 48 h step. The third publishing
        // is the complete one, and the last partial event must stand before it.
        EXPECT_EQ(count_of(text, partial), 2u);
        EXPECT_LT(text.rfind(partial), text.find("the newest GFS run is loaded, complete"));
        EXPECT_NE(text.find("units=7 rest=54"), std::string::npos) << text;
        EXPECT_NE(text.find("units=42 rest=12"), std::string::npos) << text;
    }
    feed::ModelStatus s = status_of(*w.state, "gfs");
    EXPECT_TRUE(s.complete);
    EXPECT_EQ(s.leads, 61u);
    EXPECT_EQ(s.expected, 61u);
    EXPECT_EQ(s.display_leads, 61u);
    EXPECT_FALSE(s.pass);
    EXPECT_EQ(stored_cycles(*w.state), std::vector<std::string>{"2026-09-09T18Z"});
    EXPECT_EQ(w.state->runs.runs().front()->leads.size(), 61u);

    // Everything is catalogued: no download and no download event.
    const std::size_t requests = host->log().size();
    LogCapture log;
    ASSERT_TRUE(run_pass(w, model("gfs")));
    EXPECT_EQ(log.text().find("fetch"), std::string::npos) << log.text();
    EXPECT_EQ(host->log().size(), requests + 2);  // the 00Z probe, absent, and the 18Z one
    EXPECT_TRUE(status_of(*w.state, "gfs").complete);
}

// The flag limits the pass to 12 units out of 40. They are taken from the front, leads 0 to 11, so
// the run that is loaded has no gaps. The cycle stays incomplete, and expected still counts the
// whole plan.
TEST(FetchPass, QuickPassTakesTheTwelveEarliestUnits) {
    TempDir dir;
    write_tree(dir.path() / "mirror", model("gfs"), "2026090918", lead_range(0, 39));
    auto host = mirror_host(dir.path() / "mirror");
    ASSERT_TRUE(host);
    PassWorld w = pass_world(dir.path(), "2026-09-10T04:00:00Z", {"gfs"}, "0-39/1", 1, host->address());
    LogCapture log;
    ASSERT_TRUE(run_pass(w, model("gfs"), true));
    const std::string text = log.text();
    EXPECT_NE(text.find("fetching the newest cycle model=gfs cycle=2026-09-09T18Z units=12 quick=true"),
              std::string::npos)
        << text;
    // The events of the 6 h and 48 h steps contain this word, so its absence shows that a quick
    // pass goes in one step.
    EXPECT_EQ(text.find("first"), std::string::npos) << text;
    const auto leads = w.catalogue->leads("gfs", "0p25", cycle_of("2026090918"));
    ASSERT_TRUE(leads);
    ASSERT_EQ(leads->size(), 12u);
    EXPECT_EQ(leads->back().lead_h, 11u);
    const feed::ModelStatus s = status_of(*w.state, "gfs");
    EXPECT_EQ(s.leads, 12u);
    EXPECT_EQ(s.expected, 40u);
    EXPECT_FALSE(s.complete);
    EXPECT_EQ(w.state->runs.runs().front()->leads.size(), 12u);
}

// A cached run is outgrown when the catalogue offers more than it holds. In the complete case the
// cached run has 49 leads, as many as 0 to 144 h by 3 gives, so it stays, and so does the older
// run of another model. In the partial case the catalogue reaches four leads, 0 to 9 h, and the
// cached run of that cycle with two is dropped. The older cycle stays there, because the newer one
// is not complete yet.
TEST(FetchPass, OtherModelsCachedRunsOutgrown) {
    struct Case {
        const char* name;
        std::uint32_t last_lead;  // on the host
        std::vector<std::string> left;  // cached runs after the pass: model, cycle, leads
    };
    const Case cases[] = {
        {"the cycle complete", 144, {"gdps 2026-09-10T00Z 2", "ecmwf-ifs 2026-09-10T06Z 49"}},
        {"the cycle partial", 9, {"ecmwf-ifs 2026-09-10T00Z 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_tree(dir.path() / "mirror", model("ecmwf-ifs"), "2026091006", lead_range(0, c.last_lead, 3));
        auto host = mirror_host(dir.path() / "mirror");
        ASSERT_TRUE(host);
        PassWorld w = pass_world(dir.path(), "2026-09-10T06:30:00Z", {"gfs", "ecmwf-ifs"}, "0-3/1", 2, host->address());
        const fetch::Cycle newest = cycle_of("2026091006");
        // The lock is held for one insert and released on return, so it is not held while the pass
        // runs.
        const auto cache = [&](fetch::Cycle cycle, std::vector<std::uint32_t> leads, bool msl, const char* id) {
            auto held = w.api->others.others_lock.lock();
            w.api->others.cache.insert(std::make_shared<const wind::Run>(tiny_run(cycle, std::move(leads), msl, id)));
        };
        // The cache keeps two runs: the newest cycle's, and an older one or another model's.
        if (c.last_lead == 144) {
            cache(cycle_of("2026091000"), {0, 3}, true, "gdps");
            cache(newest, lead_range(0, 144, 3), true, "ecmwf-ifs");
            ASSERT_TRUE(run_pass(w, model("ecmwf-ifs")));
        } else {
            cache(cycle_of("2026091000"), {0, 3}, true, "ecmwf-ifs");
            cache(newest, {0, 3}, true, "ecmwf-ifs");
            ASSERT_TRUE(run_pass(w, model("ecmwf-ifs")));
        }
        std::vector<std::string> left;
        for (const auto& r : w.api->others.cache.runs()) {
            left.push_back(fmt::format("{} {} {}", r->model, fetch::cycle_text(r->cycle), r->leads.size()));
        }
        EXPECT_EQ(left, c.left);
    }
}

// Once the cycle is complete, the same model's older cached cycle goes. The plan's 0-3/1 sets the
// steps of GFS alone: ecmwf-ifs is complete at its own 49 leads.
TEST(FetchPass, OtherModelsOlderCyclesDroppedOnceComplete) {
    TempDir dir;
    write_tree(dir.path() / "mirror", model("ecmwf-ifs"), "2026091006", lead_range(0, 144, 3));
    auto host = mirror_host(dir.path() / "mirror");
    ASSERT_TRUE(host);
    PassWorld w = pass_world(dir.path(), "2026-09-10T06:30:00Z", {"gfs", "ecmwf-ifs"}, "0-3/1", 2, host->address());
    {
        auto held = w.api->others.others_lock.lock();
        w.api->others.cache.insert(
            std::make_shared<const wind::Run>(tiny_run(cycle_of("2026091000"), {0}, true, "ecmwf-ifs")));
        // Fewer leads than the catalogue now gives, and no pressure while lead 0 has it.
        w.api->others.cache.insert(std::make_shared<const wind::Run>(
            tiny_run(cycle_of("2026091006"), lead_range(0, 144, 3), false, "ecmwf-ifs")));
    }
    // The cached 06Z run also has 49 leads, so the count gives no reason to drop it. It goes
    // because it was built without pressure, which the catalogue has. The same run with pressure
    // stays in the test above.
    ASSERT_TRUE(run_pass(w, model("ecmwf-ifs")));
    EXPECT_TRUE(w.api->others.cache.runs().empty());
    const feed::ModelStatus s = status_of(*w.state, "ecmwf-ifs");
    EXPECT_TRUE(s.complete);
    EXPECT_EQ(s.leads, 49u);
}

// The plan changes while a download is running. The pass must notice, stop with an error of its
// own, and leave the status with no pass, not enabled and not complete.
TEST(FetchPass, ModelLeavingThePlanStopsItsDownload) {
    TempDir dir;
    write_tree(dir.path() / "mirror", model("ecmwf-ifs"), "2026091006", lead_range(0, 144, 3));
    filehost::Script slow;
    // Each answer takes 300 ms, and the settings change after 1500 ms, the time of five answers in
    // a row. The pass is then under way, with 49 leads to keep it busy. A much shorter delay could
    // let it finish before the model leaves the plan.
    slow["*"].delay_ms = 300;
    auto host = mirror_host(dir.path() / "mirror", slow);
    ASSERT_TRUE(host);
    PassWorld w = pass_world(dir.path(), "2026-09-10T06:30:00Z", {"gfs", "ecmwf-ifs"}, "0-3/1", 2, host->address());
    // The thread uses w by reference. It is declared after w, so its destructor joins it before w
    // is destroyed, also when an ASSERT below returns early.
    std::jthread settings([&] {
        std::this_thread::sleep_for(1500ms);
        auto applied = feed::update_fetch_plan(*w.state, {}, "0-3/1", 3);
        EXPECT_TRUE(applied && applied->removed == std::vector<std::string>{"ecmwf-ifs"});
    });
    auto r = run_pass(w, model("ecmwf-ifs"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain(), "ecmwf-ifs is no longer fetched: its download stopped");
    const feed::ModelStatus s = status_of(*w.state, "ecmwf-ifs");
    EXPECT_FALSE(s.pass);
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(s.complete);
}

}  // namespace
}  // namespace mrv::api::test
