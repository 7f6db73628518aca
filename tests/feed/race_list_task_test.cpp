/*
 * Checks when the next race list download falls due and what one download pass does on success, on
 * an empty answer, on a 404 and when the copy fails too. Downloading runs a loopback file host
 * over one temporary folder and an ApiState over another, so a test places a file with serve, runs
 * feed::fetch_race_list and reads the outcome from the state. The wait callback takes the place of
 * sleeping. Tests count its calls and also use it to change what the host serves, which is what
 * lets a retrying pass end.
 */
#include "feed/race_list_task.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "api/game_fixture.hpp"
#include "api/race_fixture.hpp"
#include "file_host.hpp"
#include "fixture_races.hpp"

namespace mrv::api::test {
namespace {

// The target is 00:00:30 UTC of the next day: from 23:59:50 that is 40 s away. At 00:00:10 the
// answer is 86,420 s and not 20 s, because the midnight just passed no longer counts.
TEST(RaceListTask, NextDailyDownload) {
    const Instant day = sys_days(year(2026) / 9 / 10);
    EXPECT_EQ(feed::next_race_list_fetch(day + hours{23} + minutes{59} + seconds{50}), seconds{40});
    EXPECT_EQ(feed::next_race_list_fetch(day + seconds{10}), seconds{86'420});
    EXPECT_EQ(feed::next_race_list_fetch(day + hours{12} + nanoseconds{1}), hours{12} + seconds{30} - nanoseconds{1});
}

TEST(RaceListTask, DueWhenMissingOrOlderThanADay) {
    TempDir dir;
    const fs::path list = dir.path() / "list.json";
    const Instant now = Instant{} + duration_cast<nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    EXPECT_TRUE(feed::race_list_due(list, now)) << "no saved list";
    write_bytes(list, "[]");
    const auto modified = fs::last_write_time(list);
    // The file clock may have another epoch than the system clock, so the stamp is converted
    // before it is compared. Ages are then measured from the file's own time, which makes the
    // limit exact: 86,400 s is still fresh and one millisecond more is due.
    const Instant at = time_point_cast<nanoseconds>(fs::file_time_type::clock::to_sys(modified));
    EXPECT_FALSE(feed::race_list_due(list, at + seconds{86'400}));
    EXPECT_TRUE(feed::race_list_due(list, at + seconds{86'400} + milliseconds{1}));
    EXPECT_FALSE(feed::file_age(list, at - seconds{1})) << "modified later than now";
}

// A served state whose race list comes from a loopback file host.
struct Downloading {
    // The folders are declared first and so destroyed last, after the host that serves from one of
    // them.
    TempDir host_root;
    TempDir dir;
    std::unique_ptr<filehost::FileHost> host;
    std::shared_ptr<ApiState> state;

    // A constructor cannot use the ASSERT macros, so a failed start is recorded and state stays
    // null; each test must check state before using it. NO_PROXY keeps a proxy set in the
    // environment from catching the loopback requests.
    explicit Downloading(const std::string& list_path, bool with_copy = true) {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        auto started = filehost::FileHost::start(host_root.path());
        if (!started) {
            ADD_FAILURE() << started.error().chain();
            return;
        }
        host = std::move(*started);
        ApiConfig config = base_config(dir.path());
        config.race_list = host->address() + list_path;
        if (with_copy) config.files_url = host->address();
        auto built = build_state(config, feed::UtcClock::starting_at(kNow));
        if (!built) {
            ADD_FAILURE() << built.error().chain();
            return;
        }
        state = built->state;
    }
    void serve(const std::string& path, std::string_view text) const { write_bytes(host_root.path() / path, text); }
    std::optional<std::string> error() const {
        const std::lock_guard held(*state->feed.races.mutex);
        return state->feed.races.state.error();
    }
};

TEST(RaceListTask, PassOutcomes) {
    LogCapture log;
    int waits = 0;
    const feed::RaceListWait no_wait = [&waits](nanoseconds) { ++waits; };
    {
        SCOPED_TRACE("success");
        Downloading d("list.json", false);
        ASSERT_TRUE(d.state);
        d.serve("list.json", fixture::race_list_text(kNow));
        EXPECT_TRUE(feed::fetch_race_list(d.state->feed, no_wait));
        EXPECT_FALSE(d.error());
        EXPECT_TRUE(d.state->feed.races.state.fetched);
        EXPECT_TRUE(fs::exists(d.dir.path() / "data" / "races" / "list.json"));
        EXPECT_EQ(feed::build_races(d.state->feed.races, d.state->rules, kNow)->size(), 2u);
    }
    {
        SCOPED_TRACE("empty list, retried hourly");
        Downloading d("list.json", false);
        ASSERT_TRUE(d.state);
        d.serve("list.json", "[]");
        waits = 0;
        // An empty array arrives without a transport error but still counts as a failed attempt.
        // The good list is put in place during the second wait, so the third attempt ends the
        // pass.
        EXPECT_TRUE(feed::fetch_race_list(d.state->feed, [&](nanoseconds wait) {
            EXPECT_EQ(wait, seconds{3600});
            if (++waits == 2) d.serve("list.json", fixture::race_list_text(kNow));
        }));
        // The clock stands at 13:00: the pass goes on until the list is good.
        EXPECT_EQ(waits, 2);
        EXPECT_FALSE(d.error());
    }
    {
        SCOPED_TRACE("404 and the copy");
        Downloading d("missing.json");
        ASSERT_TRUE(d.state);
        // Only the copy's path is served, so the configured address answers 404 and the list has
        // to come from files_url.
        d.serve("races/list.json", fixture::race_list_text(kNow));
        EXPECT_TRUE(feed::fetch_race_list(d.state->feed, no_wait));
        EXPECT_FALSE(d.error());
        const std::string address = d.host->address() + "missing.json";
        EXPECT_NE(log.text().find("the race list from " + address + ": " + address +
                                  " answered 404 Not Found; the storage's copy"),
                  std::string::npos)
            << log.text();
        EXPECT_NE(log.text().find("the race list fetched from " + d.host->address() + "races/list.json"),
                  std::string::npos)
            << log.text();
    }
}

TEST(RaceListTask, BothFailing) {
    Downloading d("missing.json");
    ASSERT_TRUE(d.state);
    int waits = 0;
    // After one failed pass the test stops the retries by serving the copy.
    feed::fetch_race_list(d.state->feed, [&](nanoseconds) {
        ++waits;
        const std::string address = d.host->address();
        // While the pass waits, the error names both failed addresses. Serving the copy here makes
        // the second attempt succeed, hence one wait and no error afterwards.
        EXPECT_EQ(d.error(), address + "missing.json answered 404 Not Found; and the copy: " + address +
                                 "races/list.json answered 404 Not Found");
        d.serve("races/list.json", fixture::race_list_text(kNow));
    });
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(d.error());
}

}  // namespace
}  // namespace mrv::api::test
