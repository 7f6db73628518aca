/*
 * Checks how a run is found by model and cycle, and what the caller gets when it is not. GFS comes
 * from the in-memory store; other models go through a cache that, on a miss, reads the archive by
 * its catalogue and hands the messages to a decode function. LookupData holds store, cache and
 * archive and can be given that function, so a test can count decodes, fail them or hold them
 * back. The concurrent tests wait until the cache shows a request waiting, and only then let the
 * decoders go.
 */
#include "api/weather/run_lookup.hpp"

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "api/lookup_fixture.hpp"
#include "base/log_capture.hpp"
#include "wind/run_loading.hpp"

namespace mrv::api {
namespace {

using mrv::testing_support::LogCapture;
using testing_support::cycle_at;
using testing_support::every;
using testing_support::LookupData;
using testing_support::memory_run;

using testing_support::model;

std::size_t count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ResolveModelRun, GfsFromTheStoreOthersFromTheArchive) {
    LookupData data;
    data.store().insert(wind::Run(*memory_run(cycle_at(0), every(0, 120, 3))));
    data.store().insert(wind::Run(*memory_run(cycle_at(12), every(0, 24, 3))));
    data.write_run("ecmwf-ifs", cycle_at(6), every(0, 12, 3));
    const RunLookup lookup = data.lookup();

    // Another model has a run of this cycle in the archive, GFS has none in the store: the other
    // model's run must not answer.
    auto missing = resolve_model_run(lookup, "gfs", "2026091006");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (http::ApiError{"cycle 2026-09-10T06Z is not loaded", 404}));

    auto loaded = resolve_model_run(lookup, std::nullopt, "2026-09-10T12");
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ((*loaded)->cycle, cycle_at(12));

    // Without a cycle: the newest run that reaches two days.
    auto newest = resolve_model_run(lookup, " GFS ", std::nullopt);
    ASSERT_TRUE(newest);
    // 12Z is newer but ends at 24 h, short of two days. The spaces and capitals in the model name
    // do not matter.
    EXPECT_EQ((*newest)->cycle, cycle_at(0));

    auto other = resolve_model_run(lookup, "ecmwf-ifs", "2026091006");
    ASSERT_TRUE(other) << other.error().message;
    EXPECT_EQ((*other)->model, "ecmwf-ifs");
    EXPECT_EQ((*other)->cycle, cycle_at(6));
    EXPECT_EQ((*other)->leads, every(0, 12, 3));

    auto bad_cycle = resolve_model_run(lookup, "gfs", "2026091003");
    ASSERT_FALSE(bad_cycle);
    EXPECT_EQ(bad_cycle.error(), (http::ApiError{"bad cycle 2026091003", 400}));
}

TEST(ResolveModelRun, AnEmptyStoreHasNoRunLoaded) {
    LookupData data;
    auto none = resolve_model_run(data.lookup(), std::nullopt, std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), (http::ApiError{"no run is loaded", 503}));
}

TEST(LoadOtherRun, TheDefaultCycleAndItsAbsence) {
    LookupData data;
    const RunLookup lookup = data.lookup();
    auto none = load_other_run(lookup, model("icon-eu"), std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().status, 503);
    EXPECT_EQ(
        none.error().message,
        "no run of ICON-EU 0.0625° (Europe) in the archive (mrv-api --fetch, or mrv-fetch latest --model icon-eu)");

    // The newest cycle is still arriving (0 to 24 h of a 144 h run): the one before answers.
    data.write_run("ecmwf-ifs", cycle_at(0), every(0, 48, 3));
    data.record_run("ecmwf-ifs", cycle_at(6), every(0, 24, 3));
    auto chosen = load_other_run(lookup, model("ecmwf-ifs"), std::nullopt);
    ASSERT_TRUE(chosen) << chosen.error().message;
    // 00Z ends at exactly 48 h, which is enough.
    EXPECT_EQ((*chosen)->cycle, cycle_at(0));
}

TEST(LoadOtherRun, AnAbsentRunIs404AndAnUnreadableCatalogue500) {
    struct Case {
        const char* name;
        bool broken;
        std::optional<fetch::Cycle> cycle;
        http::ApiError want;
    };
    // An empty message means that the text is not compared whole: the broken cases are checked by
    // status and by "no such table" instead.
    const Case cases[] = {
        {"a cycle the catalogue lacks",
         false,
         cycle_at(6),
         {"ecmwf-ifs 2026-09-10T06Z has no lead 0 h with both wind components in the catalogue", 404}},
        {"a catalogue that cannot be read, cycle given", true, cycle_at(0), {"", 500}},
        {"a catalogue that cannot be read, default cycle", true, std::nullopt, {"", 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookupData data;
        // Recorded before the catalogue is broken, so that 00Z would be known and the 500 comes
        // from the catalogue, not from an absent run.
        data.record_run("ecmwf-ifs", cycle_at(0), every(0, 12, 3));
        if (c.broken) data.break_catalogue();
        auto run = load_other_run(data.lookup(), model("ecmwf-ifs"), c.cycle);
        ASSERT_FALSE(run);
        EXPECT_EQ(run.error().status, c.want.status);
        if (!c.want.message.empty()) {
            EXPECT_EQ(run.error().message, c.want.message);
        }
        if (c.broken) {
            EXPECT_NE(run.error().message.find("no such table"), std::string::npos) << run.error().message;
        }
        EXPECT_TRUE(data.others().runs().empty());
    }
}

TEST(LoadOtherRun, ADecodeThatFailsIs500AndNothingIsKept) {
    // Fails without looking at the messages. The text has to reach the caller unchanged, with
    // status 500.
    LookupData data([](wind::RunMessages) -> Result<wind::Run> { return fail("lead 3 h: bad message"); });
    data.write_run("ecmwf-ifs", cycle_at(0), every(0, 12, 3));
    auto run = load_other_run(data.lookup(), model("ecmwf-ifs"), cycle_at(0));
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), (http::ApiError{"lead 3 h: bad message", 500}));
    EXPECT_TRUE(data.others().runs().empty());
}

TEST(LoadOtherRun, ReadOnceThenFromTheCacheAndEveryEvent) {
    LogCapture log;
    std::atomic<int> decodes = 0;
    // Counts each call and then decodes for real, so the number shows which requests were answered
    // from the cache.
    LookupData data([&](wind::RunMessages m) {
        ++decodes;
        return wind::load_run(std::move(m));
    });
    data.write_run("ecmwf-ifs", cycle_at(0), every(0, 12, 3));
    data.write_run("ecmwf-ifs", cycle_at(6), every(0, 12, 3));
    data.write_run("ecmwf-ifs", cycle_at(12), every(0, 12, 3));
    const RunLookup lookup = data.lookup();
    auto first = load_other_run(lookup, model("ecmwf-ifs"), cycle_at(0));
    auto second = load_other_run(lookup, model("ecmwf-ifs"), cycle_at(0));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(count(log.text(), "read a run of another model than GFS model=ecmwf-ifs cycle=2026-09-10T00Z secs="), 1u);

    ASSERT_TRUE(load_other_run(lookup, model("ecmwf-ifs"), cycle_at(6)));
    ASSERT_TRUE(load_other_run(lookup, model("ecmwf-ifs"), cycle_at(12)));
    EXPECT_EQ(decodes, 3);
    // The first run was the least recently used of the three: read again.
    ASSERT_TRUE(load_other_run(lookup, model("ecmwf-ifs"), cycle_at(0)));
    EXPECT_EQ(decodes, 4);
    // The third run pushed out the first, so 00Z cost a fourth decode. The log has one line for
    // each decode and none for the cached answer.
    EXPECT_EQ(count(log.text(), "read a run of another model than GFS"), 4u);
}

// A decoder that waits for the test's word, so that reads overlap.
struct GatedDecoder {
    std::atomic<int> started = 0;
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    std::promise<void> open;
    // Built from open, which therefore has to be declared first. Shared, because several decoder
    // threads wait on the one promise.
    std::shared_future<void> opened = open.get_future().share();
    bool fails = false;

    // The function keeps a pointer to this object, so the decoder must outlive the LookupData it
    // is given to; the tests declare it first.
    OthersCache::DecodeFn fn() {
        return [this](wind::RunMessages m) -> Result<wind::Run> {
            ++started;
            const int now = ++running;
            // Raises most to now unless it is already as high. A failed exchange puts the present
            // value into seen, so with now 1 and a 2 stored meanwhile by another thread the loop
            // ends and the 2 stays.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {}
            opened.wait();
            --running;
            if (fails) return fail("the file was cut short");
            return wind::load_run(std::move(m));
        };
    }
};

// Waits, without a time limit, until the cache sees what the test needs.
template <class Ready>
void wait_until(LookupData& data, Ready ready) {
    for (;;) {
        {
            // The lock is held only for the check and given back before the yield, so that the
            // readers can change what is waited for. ready runs under the lock and must not take
            // it again.
            auto held = data.others_lock().lock();
            if (ready()) return;
        }
        std::this_thread::yield();
    }
}

TEST(LoadOtherRun, TwoRequestsThatMissTheSameRunShareOneDecode) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the decode fails" : "the decode succeeds");
        LogCapture log;
        GatedDecoder gate;
        gate.fails = fails;
        LookupData data(gate.fn());
        data.write_run("ecmwf-ifs", cycle_at(0), every(0, 12, 3));
        const RunLookup lookup = data.lookup();
        auto read = [&] { return load_other_run(lookup, model("ecmwf-ifs"), cycle_at(0)); };
        // launch::async forces a thread of its own. With the default policy the read could be put
        // off until get(), and the wait below would never end.
        auto a = std::async(std::launch::async, read);
        wait_until(data, [&] { return gate.started == 1; });
        auto b = std::async(std::launch::async, read);
        // The gate opens only once b is following a's read. Opened sooner, b could come after its
        // end and find the run in the cache or, after a failure, start a second decode.
        wait_until(data, [&] { return data.others().followers() == 1; });
        gate.open.set_value();
        const auto ra = a.get(), rb = b.get();
        EXPECT_EQ(gate.started, 1);
        if (fails) {
            ASSERT_FALSE(ra);
            ASSERT_FALSE(rb);
            EXPECT_EQ(ra.error(), (http::ApiError{"the file was cut short", 500}));
            EXPECT_EQ(rb.error(), ra.error());
            EXPECT_EQ(count(log.text(), "read a run of another model than GFS"), 0u);
        } else {
            ASSERT_TRUE(ra && rb);
            EXPECT_EQ(*ra, *rb);
            EXPECT_EQ(count(log.text(), "read a run of another model than GFS"), 1u);
        }
        // The read is over: nobody follows it any more, and a failure left nothing behind.
        EXPECT_EQ(data.others().followers(), 0u);
        EXPECT_EQ(data.others().runs().size(), fails ? 0u : 1u);
    }
}

TEST(LoadOtherRun, AtMostTwoRunsAreDecodedAtOnce) {
    GatedDecoder gate;
    LookupData data(gate.fn());
    const std::vector<std::pair<std::string, int>> runs{{"ecmwf-ifs", 0}, {"ecmwf-ifs", 6}, {"ecmwf-ifs", 12}};
    for (const auto& [id, hour] : runs) data.write_run(id, cycle_at(hour), every(0, 6, 3));
    const RunLookup lookup = data.lookup();
    std::vector<std::future<http::ApiResult<wind::SharedRun>>> reads;
    for (const auto& [id, hour] : runs) {
        // id and hour are copied, so each task keeps its own pair when the loop has moved on.
        reads.push_back(std::async(std::launch::async, [&, id = id, hour = hour] {
            return load_other_run(lookup, model(id), cycle_at(hour));
        }));
    }
    // The runs differ, so no decode is shared: two hold the slots and the third queues. Waiting
    // for the queue as well shows that the third request came while both slots were taken; started
    // == 2 alone could hold before it arrived.
    wait_until(data, [&] { return gate.started == 2 && data.others().slots().queued() == 1; });
    gate.open.set_value();
    for (auto& r : reads) EXPECT_TRUE(r.get());
    EXPECT_EQ(gate.started, 3);
    EXPECT_EQ(gate.most, 2);
}

}  // namespace
}  // namespace mrv::api
