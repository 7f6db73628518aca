/*
 * Follows the on-demand fetch of fields for display from the rule that holds back failed leads,
 * through single jobs and the worker's queue, up to the API state. The fixture writes a GFS mirror
 * tree and serves it on loopback; the host's request log and the catalogue then show what was
 * really fetched. A test must call `serve` before `start` or `sources`, as both need the host's
 * address. Awaiting a request blocks until its job is answered or the limit passes, while a plain
 * request only queues it. Slow answers are scripted where a test has to catch a job under way.
 */
#include "feed/on_demand_worker.hpp"

#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "api/build_state.hpp"
#include "api/state_fixture.hpp"
#include "api/weather/fetch_route.hpp"
#include "api/weather/field_context.hpp"
#include "feed/on_demand_job.hpp"
#include "feed_models.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/loopback.hpp"
#include "mirror_tree.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono_literals;
using fetch::testing_support::local_mirror;
using fetch::testing_support::start_host;

// The last two digits are the hour, so this is the 06 UTC run. The parse result is dereferenced
// unchecked because the text is a valid constant.
fetch::Cycle cycle_0610() { return *fetch::parse_cycle("2026091006"); }

TEST(OnDemandMissing, LeadsHeldBackForTwoMinutes) {
    // One instant serves both as the base of the failure times and as the `now` of each call, so
    // the boundary at 120 s is exact and does not depend on how fast the test runs.
    const feed::MonotonicTime now = std::chrono::steady_clock::now();
    struct Case {
        const char* name;
        std::chrono::milliseconds age;  // of the failure of lead 3
        bool held;
    };
    // A lead is held while its failure is less than 120 s old: 119.999 s still holds, 120 s does
    // not. A failure stamped 5 s in the future has a negative age and is held as well.
    const Case cases[] = {
        {"just failed", 0ms, true}, {"119 s", 119s, true},  {"119.999 s", 119'999ms, true},
        {"120 s", 120s, false},     {"121 s", 121s, false}, {"an instant after now", -5s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed::FailedLeads failed;
        failed.since[feed::FailedLeadKey{gfs().id, cycle_0610(), 3}] = now - c.age;
        // Unsorted and with 6 twice on purpose. The filter keeps order and duplicates, so holding
        // back lead 3 turns {6, 3, 12, 6} into {6, 12, 6}.
        const std::vector<std::uint32_t> asked{6, 3, 12, 6};
        const auto missing = feed::on_demand_missing(failed, gfs().id, cycle_0610(), asked, now);
        EXPECT_EQ(missing, c.held ? (std::vector<std::uint32_t>{6, 12, 6}) : asked);
        EXPECT_EQ(failed.since.size(), c.held ? 1u : 0u) << "an expired entry is dropped";
    }
    {
        // A failure counts only for its own model, cycle and lead together. Lead 3 of another
        // model, or of the run six hours later, is still asked for.
        SCOPED_TRACE("another model or cycle");
        feed::FailedLeads failed;
        failed.since[feed::FailedLeadKey{gfs().id, cycle_0610(), 3}] = now;
        const std::vector<std::uint32_t> asked{3};
        EXPECT_EQ(feed::on_demand_missing(failed, "ecmwf-ifs", cycle_0610(), asked, now), asked);
        EXPECT_EQ(feed::on_demand_missing(failed, gfs().id, cycle_0610() + 6h, asked, now), asked);
    }
}

// A GFS mirror tree on a loopback host and a data directory with its catalogue.
struct OnDemandFixture : ::testing::Test {
    // Declared before the host so that the folders are destroyed after it; the host serves from
    // `tree` while it lives.
    TempDir tree;
    TempDir data;
    std::unique_ptr<filehost::FileHost> host;

    // A failed ASSERT here leaves only this function, not the test that called it. The host then
    // stays null.
    void serve(const std::vector<std::uint32_t>& leads, filehost::Script script = {}) {
        auto written = fixture_mirror::write_mirror_tree(tree.path(), gfs(), cycle_0610(), leads, {});
        ASSERT_TRUE(written.has_value()) << written.error().chain();
        host = start_host(tree.path(), std::move(script));
        ASSERT_TRUE(host);
    }
    feed::OnDemandSources sources() const { return feed::OnDemandSources{{local_mirror(*host)}, {}}; }
    // Because it returns a value, it can only use EXPECT. A worker that did not start comes back
    // as null, and the tests assert on the pointer before they use it.
    std::shared_ptr<feed::OnDemandWorker> start(std::uint64_t workers = 1) {
        auto worker = feed::start_on_demand(data.path(), fetch::catalogue_path(data.path()), sources(), workers);
        EXPECT_TRUE(worker.has_value()) << worker.error().chain();
        return worker ? *worker : nullptr;
    }
    // Opens a connection of its own, so it sees what the worker has stored and not some state held
    // in memory. A fully fetched lead has four rows, one for each field for display.
    std::size_t catalogued(std::uint32_t lead) {
        auto catalogue = fetch::Catalogue::open(fetch::catalogue_path(data.path()));
        auto rows = catalogue->messages("gfs", "0p25", cycle_0610());
        std::size_t n = 0;
        for (const auto& row : *rows) n += row.lead_h == lead;
        return n;
    }
};

TEST_F(OnDemandFixture, AJobWhoseMessagesAreCataloguedBuildsNoClient) {
    serve({1});
    auto catalogue = *fetch::Catalogue::open(fetch::catalogue_path(data.path()));
    fetch::TransferLoop loop;
    feed::CurrentJob current;
    const feed::OnDemandSources from = sources();
    const feed::OnDemandJob job{&gfs(), cycle_0610(), {1}, std::nullopt};
    {
        // The runner lives in its own scope, so its clients are gone before the second runner
        // starts. What the second one finds can then come only from the catalogue.
        feed::OnDemandRunner first{data.path(), catalogue, loop, from, 1, feed::UtcClock{}, current, {}};
        auto fetched = feed::run_on_demand_job(first, job);
        ASSERT_TRUE(fetched.has_value()) << fetched.error().chain();
        EXPECT_EQ(first.clients.size(), 1u);
    }
    EXPECT_EQ(catalogued(1), 4u) << "the four fields for display";
    // The baseline: the second run must leave this count unchanged, which shows that it did not
    // even ask for an index file.
    const std::size_t requests = host->log().size();

    // Capturing begins after the first job, so that the empty log expected below speaks for the
    // second job alone.
    LogCapture log;
    // Same catalogue and same job, but a new runner with no clients. Clients are built only when
    // something is missing, so the list must still be empty afterwards.
    feed::OnDemandRunner second{data.path(), catalogue, loop, from, 1, feed::UtcClock{}, current, {}};
    auto again = feed::run_on_demand_job(second, job);
    ASSERT_TRUE(again.has_value()) << again.error().chain();
    EXPECT_TRUE(second.clients.empty());
    EXPECT_EQ(host->log().size(), requests);
    EXPECT_EQ(log.text(), "");
    EXPECT_FALSE(current.pass);
}

TEST_F(OnDemandFixture, AWorkerWhoseCatalogueDidNotOpenHasStopped) {
    serve({1});
    // A regular file stands where the catalogue's parent folder should be, so the database cannot
    // be opened or created under it.
    write_bytes(data.path() / "blocker", "a file where a folder should be");
    LogCapture log;
    auto started = feed::start_on_demand(data.path(), data.path() / "blocker" / "catalogue.sqlite3", sources(), 1);
    // Starting still succeeds, because the catalogue is opened by the worker itself. The failure
    // appears in the log and in the answers to later asks.
    ASSERT_TRUE(started.has_value()) << started.error().chain();
    feed::OnDemandWorker& worker = **started;
    const std::vector<std::uint32_t> leads{1, 2};
    // The first ask may reach the queue before the worker has ended: its job is then dropped
    // unanswered.
    auto first = feed::await_on_demand(worker, gfs(), cycle_0610(), leads);
    ASSERT_FALSE(first.has_value());
    EXPECT_TRUE(first.error().chain() == "the on-demand fetches have stopped" ||
                first.error().chain() == "the fields for display of gfs were not fetched within 60 s")
        << first.error().chain();
    // Once the worker has ended, each ask must be refused with the same error instead of waiting
    // out the limit.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto later = feed::await_on_demand(worker, gfs(), cycle_0610(), leads);
        ASSERT_FALSE(later.has_value());
        EXPECT_EQ(later.error().chain(), "the on-demand fetches have stopped");
    }
    // This call has no result to check; it only has to return when no worker is left to take the
    // job.
    feed::request_on_demand(worker, gfs(), cycle_0610(), leads);
    EXPECT_TRUE(feed::await_on_demand(worker, gfs(), cycle_0610(), {}).has_value())
        << "nothing asked: nothing waited for";
    EXPECT_FALSE(feed::on_demand_current(worker));
    EXPECT_NE(log.text().find("the on-demand fetches cannot start error="), std::string::npos) << log.text();
    EXPECT_TRUE(host->log().empty());
}

// A job shows as a pass in progress from three units on; a smaller one never does.
TEST_F(OnDemandFixture, OnlyJobsOfThreeUnitsOrMoreShow) {
    filehost::Script slow;
    // Each answer is delayed by 60 ms, so a job lasts long enough for the loop below, which looks
    // every 2 ms, to see it.
    slow["*"].delay_ms = 60;
    serve({1, 2, 3, 4, 5}, slow);
    auto worker = start();
    ASSERT_TRUE(worker);
    struct Case {
        const char* name;
        std::vector<std::uint32_t> leads;
        bool shown;
    };
    // The two cases share no leads. Leads 1 and 2 are catalogued after the first case, so using
    // them again would leave fewer than three units to fetch and the job would not show.
    const Case cases[] = {
        {"two units", {1, 2}, false},
        {"three units", {3, 4, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Awaiting blocks, so it runs on another thread while this one watches the worker's
        // current job.
        auto waiting = std::async(std::launch::async,
                                  [&] { return feed::await_on_demand(*worker, gfs(), cycle_0610(), c.leads); });
        std::vector<feed::PassProgress> seen;
        while (waiting.wait_for(2ms) != std::future_status::ready) {
            // Adds a snapshot only when it differs from the last one, so `seen` becomes the
            // sequence of distinct states and not thousands of copies.
            if (auto job = feed::on_demand_current(*worker); job && (seen.empty() || !(seen.back() == *job))) {
                seen.push_back(*job);
            }
        }
        auto done = waiting.get();
        ASSERT_TRUE(done.has_value()) << done.error().chain();
        // The current job must already be cleared when the waiter gets its answer, or a caller
        // could see a finished job listed as running.
        EXPECT_FALSE(feed::on_demand_current(*worker)) << "gone when the job ends";
        for (const std::uint32_t lead : c.leads) EXPECT_EQ(catalogued(lead), 4u) << lead;
        if (!c.shown) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front().done, 0u);
        std::set<std::uint64_t> done_counts;
        for (const feed::PassProgress& p : seen) {
            EXPECT_EQ(p.model, "gfs");
            EXPECT_EQ(p.what, "display");
            EXPECT_EQ(p.cycle, std::optional<fetch::Cycle>(cycle_0610()));
            // Each lead counts as one unit here, so leads 3, 4 and 5 give a total of 3.
            EXPECT_EQ(p.total, 3u);
            EXPECT_FALSE(p.hours);
            EXPECT_FALSE(p.to_hours);
            done_counts.insert(p.done);
        }
        // Only the count 0 is required, because a poll every 2 ms may miss any of the later ones.
        EXPECT_TRUE(done_counts.contains(0u));
    }
}

// Every message of the job fails: the summary, the warning, the waiter's error, and the leads
// held back so that asking again queues nothing.
TEST_F(OnDemandFixture, AJobWhoseFourMessagesFailHoldsItsLeadsBack) {
    serve({2, 3});
    const fetch::FileKey key{&gfs(), "0p25", cycle_0610(), 2};
    const fs::path file = tree.path() / gfs().file_path(key, "");
    // Overwrites the data of lead 2 with as many bytes of rubbish. The index file beside it is
    // untouched and its byte ranges still fit, so the requests succeed and the failure comes from
    // the content. The size is read before the file is rewritten.
    write_bytes(file, std::string(fs::file_size(file), 'x'));
    LogCapture log;
    auto worker = start();
    ASSERT_TRUE(worker);
    const std::vector<std::uint32_t> leads{2};
    auto failed = feed::await_on_demand(*worker, gfs(), cycle_0610(), leads);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().chain(), "4 message(s) failed");
    const std::string text = log.text();
    EXPECT_NE(text.find("the fields for display on demand model=gfs cycle=2026-09-10T06Z leads=[2] fetched=0 failed=4"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find("the fields for display on demand: 4 message(s) failed model=gfs cycle=2026-09-10T06Z leads=[2]"),
        std::string::npos)
        << text;

    // Matches any path that names lead 2, both its index and its data file. Requests for lead 3 do
    // not count.
    const auto requests_of_lead_2 = [&] {
        std::size_t n = 0;
        for (const auto& e : host->log()) n += e.path.find("f002") != std::string::npos;
        return n;
    };
    const std::size_t asked = requests_of_lead_2();
    EXPECT_GT(asked, 0u);
    EXPECT_TRUE(feed::on_demand_missing(*worker->failed_leads, "gfs", cycle_0610(), leads).empty());
    // The lead is held back, so nothing is left to wait for and the call succeeds at once. Success
    // here does not mean that the fields exist.
    EXPECT_TRUE(feed::await_on_demand(*worker, gfs(), cycle_0610(), leads).has_value())
        << "held back: nothing to wait for";
    feed::request_on_demand(*worker, gfs(), cycle_0610(), leads);
    // Jobs run in order: once a later one is answered, anything queued before it has run.
    auto later = feed::await_on_demand(*worker, gfs(), cycle_0610(), std::vector<std::uint32_t>{3});
    EXPECT_TRUE(later.has_value()) << later.error().chain();
    EXPECT_EQ(requests_of_lead_2(), asked) << "nothing was queued for the held lead";
    // Failed messages leave no rows behind, so the catalogue never claims fields that were not
    // stored.
    EXPECT_EQ(catalogued(2), 0u);
}

TEST_F(OnDemandFixture, AWaiterGivesUpAtTheLimit) {
    filehost::Script slow;
    // Only the index file of lead 1 is slow. At 1.5 s it outlasts the 1 s limit set below, but the
    // job can still finish shortly afterwards.
    slow["/gfs.20260910/06/atmos/gfs.t06z.pgrb2.0p25.f001.idx"].delay_ms = 1500;
    serve({1}, slow);
    auto worker = start();
    ASSERT_TRUE(worker);
    EXPECT_EQ(worker->wait_limit, 60s);
    // Lowered before the ask, after checking the default, so that the test waits one second and
    // not a whole minute.
    worker->wait_limit = 1s;
    auto late = feed::await_on_demand(*worker, gfs(), cycle_0610(), std::vector<std::uint32_t>{1});
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error().chain(), "the fields for display of gfs were not fetched within 1 s");
    // The job was not withdrawn: it ends, and a second ask behind it finds it all catalogued.
    worker->wait_limit = 60s;
    auto after = feed::await_on_demand(*worker, gfs(), cycle_0610(), std::vector<std::uint32_t>{1});
    EXPECT_TRUE(after.has_value()) << after.error().chain();
    EXPECT_EQ(catalogued(1), 4u);
}

}  // namespace
}  // namespace mrv::api::test

namespace mrv::api::test {
namespace {

// Through the state: the grid's field access waits on the worker, and /api/fetch lists its job.
TEST_F(OnDemandFixture, TheStateWaitsOnItsWorkerAndShowsItsJob) {
    filehost::Script slow;
    // Slows each answer so that the job is still running when the polling below asks for the list.
    slow["*"].delay_ms = 60;
    serve({1, 2, 3}, slow);
    ApiConfig config = base_config(data.path());
    config.fetch = true;
    config.display_on_demand = true;
    config.models = {"gfs"};
    // Points GFS at the loopback host, so the worker that the state starts by itself fetches from
    // the test's tree.
    config.gfs_mirrors = {host->address()};
    auto built = build_state(config);
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    ApiState& state = *built->state;
    ASSERT_TRUE(state.feed.on_demand);
    const fields::FieldContext context = field_context(state.feed, state.fields);
    ASSERT_TRUE(context.on_demand);

    const std::vector<std::uint32_t> leads{1, 2, 3};
    // The call goes through the field context, the way the grid reaches the worker, and blocks
    // until the job ends. That leaves this thread free to poll the route.
    auto waiting = std::async(std::launch::async, [&] { return context.on_demand(gfs(), cycle_0610(), leads); });
    bool listed = false;
    while (waiting.wait_for(2ms) != std::future_status::ready) {
        const auto body = nlohmann::json::parse(get_fetch(state.feed).body);
        for (const auto& pass : body["passes"]) {
            // Once true, `listed` stays true, so a single poll that catches the job is enough. The
            // total is 3 for the three leads asked.
            listed = listed || (pass["model"] == "gfs" && pass["what"] == "display" && pass["total"] == 3 &&
                                pass["cycle"] == "2026-09-10T06:00:00Z");
        }
    }
    auto done = waiting.get();
    ASSERT_TRUE(done.has_value()) << done.error().chain();
    EXPECT_TRUE(listed);
    // The pass must be off the list as soon as the waiter has its answer.
    EXPECT_TRUE(nlohmann::json::parse(get_fetch(state.feed).body)["passes"].empty());
    auto catalogue = fetch::Catalogue::open(fetch::catalogue_path(config.data_dir));
    // Three leads with four fields each make 12 messages.
    EXPECT_EQ(catalogue->messages("gfs", "0p25", cycle_0610())->size(), 12u);
}

}  // namespace
}  // namespace mrv::api::test
