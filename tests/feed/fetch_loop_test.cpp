/*
 * Drives the fetch loop one turn and one wait at a time on a scripted clock, and checks which
 * models are fetched, how long the loop pauses and what it leaves in the feed state and the log.
 * The loop asks its hooks for the time, a wait, a client or a pass; Script answers from its
 * settings and appends waits and passes to one list, which the tests compare in order. Settings
 * must be in place before the turn that reads them, and the script must outlive the loop. Later
 * tests use the real wait, a catalogue that cannot open and the real start code.
 */
#include "feed/fetch_loop.hpp"

#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "feed/fetch_plan_update.hpp"
#include "feed/pass_fixture.hpp"
#include "fetch/transfer_loop.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// Stands in for time, waiting, clients and passes: every wait and pass is written down, time
// moves only by the waits and by what a pass is said to take.
struct Script {
    // Measures pauses only, starting from the clock's epoch. The calendar time that the tests
    // reason about cycles with is the one handed to pass_world.
    feed::LoopClock::time_point now{};
    std::vector<std::string> events;
    std::chrono::seconds pass_takes{0};
    std::set<std::string, std::less<>> no_client;  // models whose client cannot be built
    std::map<std::string, int, std::less<>> builds;
    std::set<std::string, std::less<>> failing;  // models whose pass fails
    std::optional<std::size_t> woken_wait;  // the wait (counted from 0) that a plan change ends
    std::function<void(const fetch::Model&)> during_pass;
    std::size_t waits = 0;

    // A coroutine, so nothing here runs until the loop awaits the task; the event order is
    // therefore the order in which the loop awaited.
    fetch::Task<feed::WaitEnd> wait(nanoseconds d) {
        events.push_back(fmt::format("wait {}", std::chrono::duration_cast<std::chrono::seconds>(d).count()));
        // The counter goes up on each call, whether or not a wake is scripted, and an empty
        // woken_wait equals no number. With woken_wait 1 the first wait elapses and the second is
        // woken. A woken wait returns before the clock is moved, as if the change had come at
        // once.
        if (woken_wait == waits++) co_return feed::WaitEnd::woken;
        now += d;
        co_return feed::WaitEnd::elapsed;
    }
    fetch::Task<Result<void>> pass(const fetch::Model& model, bool quick) {
        // Written down before the outcome is decided, so a pass that fails still shows in the
        // list.
        events.push_back(fmt::format("{} {}", quick ? "quick" : "pass", model.id));
        // Called while the loop is in the middle of its turn, which lets a test change the plan
        // between one model and the next.
        if (during_pass) during_pass(model);
        now += pass_takes;
        if (failing.contains(model.id)) co_return fail("the mirror is broken");
        co_return Result<void>{};
    }
    // The lambdas hold a pointer to this Script, so it must be neither moved nor destroyed while a
    // loop uses the hooks. The tests declare the script before the loop, and locals are destroyed
    // in reverse order.
    feed::FetchLoopHooks hooks() {
        return feed::FetchLoopHooks{
            .now = [this] { return now; },
            .wait = [this](feed::FeedState&, nanoseconds d) { return wait(d); },
            .build_client = [this](const feed::FetchLoopConfig& config,
                                   const fetch::Model& model) -> Result<fetch::FetchClient> {
                // Counted before the refusal below, so the number is of attempts and not of
                // clients obtained.
                ++builds[std::string(model.id)];
                if (no_client.contains(model.id)) return fail("no client here");
                // Other models get a client from the real builder. The scripted pass ignores it,
                // so no mirror is contacted.
                return feed::build_model_client(config, model);
            },
            .pass = [this](feed::FeedState&, const feed::FetchLoopConfig&, const feed::FetchPlan&,
                           const fetch::Model& model, const fetch::FetchClient&, fetch::Catalogue&,
                           bool quick) { return pass(model, quick); },
        };
    }
};

// GFS enabled with its 06Z cycle incomplete: at 11:00 it is publishing.
void gfs_publishes(feed::FeedState& state, bool enabled = true) {
    // Publishing needs an enabled model with an unfinished cycle; passing enabled as false leaves
    // the cycle in place and takes away just that one condition.
    feed::update_model_status(state.fetch_status, "gfs", [&](feed::ModelStatus& s) {
        s.enabled = enabled;
        s.cycle = cycle_of("2026091006");
        s.complete = false;
    });
}

std::optional<std::string> last_error(feed::FeedState& state, std::string_view id) {
    return status_of(state, id).last_error;
}

// Moves the catalogue out of the world, so use it once per world. Whatever a test wants catalogued
// has to be put in before this call.
feed::FetchLoop loop_of(PassWorld& world, Script& script) {
    return feed::FetchLoop(world.loop, world.state, std::move(*world.catalogue), script.hooks());
}

TEST(FetchLoop, TheWaitFillsWithQuickGfsPassesWhileGfsPublishes) {
    // events is the whole expected list for one turn followed by one wait. The wait's budget
    // starts when the wait does: with 10 s passes, four rounds of 60 s pause and 10 s quick pass
    // use 280 of the 300 s, and the last pause is cut to 20 s. The turn's own first pass is not
    // taken off, or 10 s would be left. No quick pass follows the last pause, since the next turn
    // is due then.
    struct Case {
        std::string name;
        std::uint64_t every_s = 300;
        std::uint64_t publishing_s = 60;
        std::chrono::seconds pass_takes{0};
        bool enabled = true;
        std::optional<std::size_t> woken_wait;
        bool gfs_client = true;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"five minutes left, passes take no time",
         300,
         60,
         0s,
         true,
         std::nullopt,
         true,
         {"pass gfs", "wait 60", "quick gfs", "wait 60", "quick gfs", "wait 60", "quick gfs", "wait 60", "quick gfs",
          "wait 60"}},
        {"passes take 10 s out of what is left",
         300,
         60,
         10s,
         true,
         std::nullopt,
         true,
         {"pass gfs", "wait 60", "quick gfs", "wait 60", "quick gfs", "wait 60", "quick gfs", "wait 60", "quick gfs",
          "wait 20"}},
        {"one pause left is waited plainly", 60, 60, 0s, true, std::nullopt, true, {"pass gfs", "wait 60"}},
        {"not publishing: gfs not enabled", 300, 60, 0s, false, std::nullopt, true, {"pass gfs", "wait 300"}},
        {"quick passes off", 300, 0, 0s, true, std::nullopt, true, {"pass gfs", "wait 300"}},
        {"a plan change in the second pause",
         300,
         60,
         0s,
         true,
         1,
         true,
         {"pass gfs", "wait 60", "quick gfs", "wait 60"}},
        {"no gfs client: the rest of the wait is plain",
         300,
         60,
         0s,
         true,
         std::nullopt,
         false,
         {"wait 60", "wait 240"}},
        {"every zero: no pause", 0, 60, 0s, true, std::nullopt, true, {"pass gfs", "wait 0"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case has its own directory, state and script, so no status, client or event carries
        // over to the next.
        TempDir dir;
        PassWorld world = pass_world(dir.path(), "2026-09-10T11:00:00Z");
        ASSERT_TRUE(world.state);
        world.loop.every = fetch::WholeSeconds(k.every_s);
        world.loop.gfs_every_publishing = fetch::WholeSeconds(k.publishing_s);
        gfs_publishes(*world.state, k.enabled);
        Script script;
        script.pass_takes = k.pass_takes;
        script.woken_wait = k.woken_wait;
        if (!k.gfs_client) script.no_client.insert("gfs");
        feed::FetchLoop loop = loop_of(world, script);
        fetch::TransferLoop runtime;
        (void)runtime.run(loop.turn());
        (void)runtime.run(loop.wait());
        EXPECT_EQ(script.events, k.events);
        // Whether GFS is publishing does not depend on the length of the wait: with every at zero
        // the flag is still set, though there is no room for a quick pass. A publishing interval
        // of zero turns it off.
        EXPECT_EQ(status_of(*world.state, "gfs").publishing, k.enabled && k.publishing_s != 0);
        if (!k.gfs_client) {
            EXPECT_EQ(last_error(*world.state, "gfs"), "no client here");
            // One attempt in the turn and one when the first quick pass is due. After that second
            // failure the loop stops splitting the wait: 60 s are gone, and the other 240 s are
            // waited in one piece.
            EXPECT_EQ(script.builds["gfs"], 2);
        }
    }
}

TEST(FetchLoop, AClientThatCannotBeBuiltIsTriedEveryTurnAndTheOthersAreFetched) {
    TempDir dir;
    PassWorld world = pass_world(dir.path(), "2026-09-10T13:00:00Z", {"gfs", "ecmwf-ifs", "gdps"});
    ASSERT_TRUE(world.state);
    Script script;
    script.no_client.insert("ecmwf-ifs");
    feed::FetchLoop loop = loop_of(world, script);
    fetch::TransferLoop runtime;
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        // The error is cleared before each turn, so finding it afterwards proves that this turn
        // wrote it and not the one before.
        feed::update_model_status(world.state->fetch_status, "ecmwf-ifs",
                                  [](feed::ModelStatus& s) { s.last_error.reset(); });
        (void)runtime.run(loop.turn());
        EXPECT_EQ(last_error(*world.state, "ecmwf-ifs"), "no client here");
        EXPECT_EQ(last_error(*world.state, "gfs"), std::nullopt);
    }
    // Two turns of two passes each: the model without a client never reaches the pass hook, and
    // the one after it in the plan still does.
    EXPECT_EQ(script.events, (std::vector<std::string>{"pass gfs", "pass gdps", "pass gfs", "pass gdps"}));
    // The clients that were built are kept; the one that failed is built again each time.
    EXPECT_EQ(script.builds, (std::map<std::string, int, std::less<>>{{"ecmwf-ifs", 2}, {"gdps", 1}, {"gfs", 1}}));
}

TEST(FetchLoop, AFailedPassIsWarnedAndKeptAsTheModelsErrorAndTheTurnGoesOn) {
    TempDir dir;
    PassWorld world = pass_world(dir.path(), "2026-09-10T13:00:00Z", {"gfs", "ecmwf-ifs"});
    ASSERT_TRUE(world.state);
    Script script;
    // The scripted pass only returns an error and touches no status, so what the status and the
    // log show below was put there by the loop.
    script.failing.insert("gfs");
    feed::FetchLoop loop = loop_of(world, script);
    LogCapture log;
    fetch::TransferLoop runtime;
    (void)runtime.run(loop.turn());
    EXPECT_EQ(script.events, (std::vector<std::string>{"pass gfs", "pass ecmwf-ifs"}));
    EXPECT_EQ(last_error(*world.state, "gfs"), "the mirror is broken");
    EXPECT_EQ(last_error(*world.state, "ecmwf-ifs"), std::nullopt);
    EXPECT_NE(log.text().find("fetch loop model=gfs error=the mirror is broken"), std::string::npos) << log.text();
}

TEST(FetchLoop, AModelTakenOutDuringATurnIsSkippedAndItsDataLetGo) {
    TempDir dir;
    PassWorld world = pass_world(dir.path(), "2026-09-10T13:00:00Z", {"gfs", "ecmwf-ifs", "gdps"});
    ASSERT_TRUE(world.state);
    // Leads 0 and 3 are the only rows put into this catalogue, as the scripted passes store
    // nothing. An empty summary at the end therefore means that the dropped model's data was
    // deleted. This must come before loop_of, which takes the catalogue.
    catalogue_wind(*world.state, *world.catalogue, *fetch::model_by_id("ecmwf-ifs"), cycle_of("2026091000"), {0, 3});
    Script script;
    feed::FeedState& state = *world.state;
    script.during_pass = [&](const fetch::Model& model) {
        if (model.id == "gfs") {
            // The new plan arrives while the first model is being fetched, with ecmwf-ifs still to
            // come in the turn. A failed ASSERT here leaves only the lambda; the test itself goes
            // on.
            ASSERT_TRUE(feed::update_fetch_plan(state, {"gfs", "gdps"}, "0-60/1", 3));
        }
    };
    feed::FetchLoop loop = loop_of(world, script);
    fetch::TransferLoop runtime;
    (void)runtime.run(loop.turn());
    EXPECT_EQ(script.events, (std::vector<std::string>{"pass gfs", "pass gdps"}));
    // Deleted right after the pass that saw it leave, not a turn later.
    EXPECT_TRUE(feed::current_plan(state).dropped_models.empty());
    auto summary = state.catalogue.with([](fetch::Catalogue& c) { return c.summary(); });
    ASSERT_TRUE(summary) << summary.error().chain();
    EXPECT_TRUE(summary->empty());
}

TEST(FetchLoop, TwoPlanChangesBeforeAWaitMakeOneEarlyTurn) {
    TempDir dir;
    PassWorld world = pass_world(dir.path(), "2026-09-10T13:00:00Z", {"gfs"});
    ASSERT_TRUE(world.state);
    feed::FeedState& state = *world.state;
    Script script;
    int turns = 0;
    script.during_pass = [&](const fetch::Model&) {
        // Changes the plan in the very first pass only. Otherwise the second turn would signal
        // again, and its wait would be woken too.
        if (turns++ != 0) return;
        ASSERT_TRUE(feed::update_fetch_plan(state, {"gfs", "gdps"}, "0-60/1", 3));
        // Differs from the call before in its last argument, 4 against 3, so it is a change of its
        // own and not a repeat.
        ASSERT_TRUE(feed::update_fetch_plan(state, {"gfs", "gdps"}, "0-60/1", 4));
    };
    // The real wait on the wake signal, cut to nothing: what it reports is what the loop sees.
    feed::FetchLoopHooks hooks = script.hooks();
    std::vector<feed::WaitEnd> ends;
    // This lambda is itself a coroutine and reads ends through its closure, so the closure must
    // live until the task it returned has finished.
    hooks.wait = [&ends](feed::FeedState& s, nanoseconds) -> fetch::Task<feed::WaitEnd> {
        const feed::WaitEnd end = co_await feed::wait_or_wake(s, nanoseconds(0));
        ends.push_back(end);
        co_return end;
    };
    feed::FetchLoop loop(world.loop, world.state, std::move(*world.catalogue), hooks);
    fetch::TransferLoop runtime;
    for (int turn = 0; turn < 2; ++turn) {
        (void)runtime.run(loop.turn());
        (void)runtime.run(loop.wait());
    }
    // Two changes, but one wake: the first wait uses up the signal and the second finds nothing
    // pending. Had signals been counted, both would be woken.
    EXPECT_EQ(ends, (std::vector<feed::WaitEnd>{feed::WaitEnd::woken, feed::WaitEnd::elapsed}));
}

TEST(FetchLoop, WaitOrWake) {
    TempDir dir;
    PassWorld world = pass_world(dir.path(), "2026-09-10T13:00:00Z");
    ASSERT_TRUE(world.state);
    feed::FeedState& state = *world.state;
    fetch::TransferLoop runtime;
    struct Case {
        const char* name;
        // All signals are given first, then as many waits are made as ends lists. The hour-long
        // case lists a single end, because a second wait would find no signal and really last an
        // hour.
        int signals;  // given before the waits
        nanoseconds duration;
        std::vector<feed::WaitEnd> ends;
    };
    const std::vector<Case> cases = {
        {"nothing pending, zero", 0, 0ns, {feed::WaitEnd::elapsed}},
        {"nothing pending, a short wait", 0, 1ms, {feed::WaitEnd::elapsed}},
        {"a pending signal wins over a zero wait", 1, 0ns, {feed::WaitEnd::woken, feed::WaitEnd::elapsed}},
        {"several signals count as one", 3, 0ns, {feed::WaitEnd::woken, feed::WaitEnd::elapsed}},
        {"a pending signal ends an hour's wait", 2, std::chrono::hours(1), {feed::WaitEnd::woken}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The state is shared by the cases, so each ends with a zero wait on the wake signal that
        // takes up anything left over.
        for (int i = 0; i < k.signals; ++i) state.wake.signal();
        std::vector<feed::WaitEnd> ends;
        for (std::size_t i = 0; i < k.ends.size(); ++i)
            ends.push_back(runtime.run(feed::wait_or_wake(state, k.duration)));
        EXPECT_EQ(ends, k.ends);
        (void)state.wake.wait_for(0ns);
    }
    // A signal given while the loop waits ends the wait.
    std::jthread changer([&] {
        std::this_thread::sleep_for(50ms);
        state.wake.signal();
    });
    EXPECT_EQ(runtime.run(feed::wait_or_wake(state, std::chrono::hours(1))), feed::WaitEnd::woken);
}

TEST(FetchLoop, ACatalogueThatCannotOpenEndsTheLoopWithEveryModelsError) {
    TempDir dir;
    PassWorld world = pass_world(dir.path(), "2026-09-10T13:00:00Z", {"gfs", "icon-eu"});
    ASSERT_TRUE(world.state);
    const fs::path path = fetch::catalogue_path(world.state->data_dir);
    // The state was built with a good catalogue. A directory is now put at that path, which cannot
    // be opened as a database, so the failure comes when the loop's task opens its own.
    fs::rename(path, path.string() + ".moved");
    fs::create_directories(path);
    Script script;
    LogCapture log;
    fetch::TransferLoop runtime;
    auto ended = runtime.run(feed::fetch_loop_task(world.loop, world.state, script.hooks()));
    ASSERT_FALSE(ended);
    const std::string text = ended.error().chain();
    EXPECT_EQ(last_error(*world.state, "gfs"), text);
    EXPECT_EQ(last_error(*world.state, "icon-eu"), text);
    // Neither a pass nor a wait was asked for: the task ended before its first turn, and the start
    // event is missing from the log for the same reason.
    EXPECT_TRUE(script.events.empty());
    EXPECT_NE(log.text().find("the fetch loop cannot start error=" + text), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("fetch loop: each model"), std::string::npos) << log.text();
}

TEST(FetchLoop, TheStartEvent) {
    struct Case {
        std::string name;
        std::vector<std::string> models;
        std::vector<std::string> mirrors;
        std::string fields;
    };
    const std::vector<Case> cases = {
        {"the defaults",
         {"gfs"},
         {"aws", "gcs", "azure"},
         "models=gfs gfs_leads=161 every_s=300 gfs_every_publishing_s=60 gfs_mirrors=aws,gcs,azure keep_days=3 "
         "keep_gfs=false"},
        {"a mirror given as an address",
         {"gfs", "ecmwf-ifs"},
         {"http://127.0.0.1:9/", "azure"},
         "models=gfs,ecmwf-ifs gfs_leads=161 every_s=300 gfs_every_publishing_s=60 "
         "gfs_mirrors=http://127.0.0.1:9/,azure keep_days=3 keep_gfs=false"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        ApiConfig config = base_config(dir.path());
        config.fetch = true;
        config.models = k.models;
        // 0 to 120 by 1 is 121 leads and 123 to 240 by 3 is 40, which gives the gfs_leads=161
        // expected above.
        config.gfs_leads = "0-120/1,123-240/3";
        config.gfs_mirrors = k.mirrors;
        auto built = build_state(config);
        ASSERT_TRUE(built) << built.error().chain();
        LogCapture log;
        feed::log_fetch_loop_start(*built->fetch_loop, feed::current_plan(built->state->feed));
        // The line break after the fields pins the end of the event, so a field added after
        // keep_gfs fails the test.
        EXPECT_NE(log.text().find("fetch loop: each model's newest cycle, a GFS run loaded as its leads come in " +
                                  k.fields + "\n"),
                  std::string::npos)
            << log.text();
    }
}

TEST(FetchLoop, WithFetchingOffTheStartOnlySetsTheTasksGoing) {
    TempDir dir;
    auto built = build_state(base_config(dir.path()));
    ASSERT_TRUE(built) << built.error().chain();
    // No loop configuration stands for fetching switched off. The call still succeeds, and no
    // model gets a status entry.
    EXPECT_TRUE(feed::start_fetch_loop(api::feed_of(built->state), std::nullopt));
    // Held until the end of the test, as the entries are read directly below.
    auto held = built->state->feed.fetch_status.lock.lock();
    EXPECT_TRUE(built->state->feed.fetch_status.entries.empty());
}

}  // namespace
}  // namespace mrv::api::test
