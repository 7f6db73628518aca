// A mirror that serves wrong messages and one that stalls: what is wrong is refused at download
// and named in the model's status, the run loads without it, and once the mirror is mended the
// next pass fetches it; a run whose catalogued messages do not load loses those rows and files
// and is whole again after the next pass; a program killed during such a pass leaves its
// catalogue whole.
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/headless_process.hpp"
#include "base/bounded_read.hpp"
#include "feed/pass_fixture.hpp"
#include "feed_models.hpp"
#include "fetch/grib_check.hpp"
#include "fetch/message_check.hpp"
#include "fetch/mirror.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono_literals;
using fixture_mirror::MirrorFault;

// The 18Z run of 9 September; the worlds below are set to 04:00 the next day, ten hours after it.
constexpr const char* kCycle = "2026090918";

// Gives the leads of the last run in the store, or an empty list when there is none. The list is
// copied while the read lock is held, so the caller can compare it without the lock.
std::vector<std::uint32_t> stored_leads(feed::FeedState& state) {
    auto held = state.runs_lock.read();
    if (state.runs.runs().empty()) return {};
    return state.runs.runs().back()->leads;
}

// Every catalogued message of the cycle is in its file, whole, and is what its row says.
void expect_rows_hold_their_messages(const fs::path& data_dir, fetch::Catalogue& catalogue, fetch::Cycle cycle) {
    // A cycle without rows passes with nothing checked, so callers also check the leads or the row
    // count. The ASSERTs leave only this helper, and the calling test continues.
    auto rows = catalogue.messages("gfs", "0p25", cycle);
    ASSERT_TRUE(rows) << rows.error().chain();
    for (const fetch::MessageRow& row : *rows) {
        SCOPED_TRACE(fmt::format("{} at {} h", row.variable, row.lead_h));
        // Reads at most 16 MiB (1 << 24 bytes) of one message's file.
        auto read = read_at_most(data_dir / row.path, 1 << 24);
        ASSERT_TRUE(read) << read.error().chain();
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(read->bytes.data()),
                                                  read->bytes.size());
        // The checks go from outside in: the length the row gives, then a whole GRIB message, then
        // a header with the row's variable, cycle and lead. A good message stored under the wrong
        // name gets past the first two if the sizes agree, and is caught by the last.
        EXPECT_EQ(bytes.size(), row.bytes);
        EXPECT_TRUE(fetch::check_grib_message(bytes));
        const auto variable = fetch::variable_by_grib(row.variable, row.level);
        ASSERT_TRUE(variable);
        auto header = fetch::check_message_header(bytes, *variable, row.cycle, row.lead_h);
        EXPECT_TRUE(header) << header.error().chain();
    }
}

// The next pass fetches what was refused or dropped: leads 0 to 3 are whole and loaded, and every
// row holds its message.
void expect_whole_after_a_pass(PassWorld& w, fetch::Cycle cycle) {
    ASSERT_TRUE(run_pass(w, gfs()));
    const feed::ModelStatus s = status_of(*w.state, "gfs");
    EXPECT_FALSE(s.last_error) << s.last_error.value_or("");
    EXPECT_TRUE(s.complete);
    // Counts the leads that are whole, and must agree with the four in the run store below.
    EXPECT_EQ(s.leads, 4u);
    EXPECT_EQ(stored_leads(*w.state), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    expect_rows_hold_their_messages(w.state->data_dir, *w.catalogue, cycle);
}

void break_lead(const fs::path& mirror, std::uint32_t lead, MirrorFault fault) {
    // Writes over one lead of a tree that already exists, so it comes after write_tree. Writing
    // the lead again with write_tree mends it.
    auto written = fixture_mirror::write_faulty_lead(mirror, gfs(), cycle_of(kCycle), lead, {}, fault);
    ASSERT_TRUE(written) << written.error().chain();
}

TEST(FetchPassFaults, WrongMessagesAreRefusedThenFetchedOnceTheMirrorIsMended) {
    TempDir dir;
    const fs::path mirror = dir.path() / "mirror";
    write_tree(mirror, gfs(), kCycle, lead_range(0, 3));
    // Three faults make four refusals: the swapped inventory spoils both wind messages of lead 1,
    // the other two faults only the UGRD of their lead.
    break_lead(mirror, 1, MirrorFault::swapped_inventory);
    break_lead(mirror, 2, MirrorFault::garbage_sections);
    break_lead(mirror, 3, MirrorFault::other_cycle);
    auto host = mirror_host(mirror);
    ASSERT_TRUE(host);
    PassWorld w = pass_world(dir.path(), "2026-09-10T04:00:00Z", {"gfs"}, "0-3/1", 1, host->address());
    const fetch::Cycle cycle = cycle_of(kCycle);
    {
        LogCapture log;
        // The pass itself succeeds. Refused messages are reported through the status and the log,
        // not as a failed result.
        ASSERT_TRUE(run_pass(w, gfs()));
        const std::string text = log.text();
        EXPECT_EQ(count_of(text, "message failed"), 4u) << text;
    }
    feed::ModelStatus s = status_of(*w.state, "gfs");
    ASSERT_TRUE(s.last_error);
    const std::string& error = *s.last_error;
    EXPECT_TRUE(error.starts_with("4 downloads failed: ")) << error;
    // The garbled message's text stops at the colon, since what follows is the reader's own
    // wording.
    const char* named[] = {
        "gfs 2026-09-09T18Z 0p25 f001 UGRD from local: the message holds VGRD, expected UGRD",
        "gfs 2026-09-09T18Z 0p25 f001 VGRD from local: the message holds UGRD, expected VGRD",
        "gfs 2026-09-09T18Z 0p25 f002 UGRD from local: the message's sections do not read: ",
        "gfs 2026-09-09T18Z 0p25 f003 UGRD from local: the message is of the cycle 2026-09-09T12Z, not 2026-09-09T18Z",
    };
    for (const char* part : named) EXPECT_NE(error.find(part), std::string::npos) << part << "\n" << error;
    // Only lead 0 has all its messages. Leads 1 to 3 each lack at least one wind component, so
    // they do not count as whole.
    EXPECT_EQ(s.leads, 1u);
    EXPECT_FALSE(s.complete);
    expect_rows_hold_their_messages(w.state->data_dir, *w.catalogue, cycle);
    auto leads = w.catalogue->leads("gfs", "0p25", cycle);
    ASSERT_TRUE(leads);
    // All four leads are listed, because each kept at least PRMSL. The size has to be asserted
    // before the indexing below, which would otherwise read past the end.
    ASSERT_EQ(leads->size(), 4u);
    EXPECT_EQ((*leads)[1].variables, (std::vector<std::string>{"PRMSL"}));
    EXPECT_EQ((*leads)[2].variables, (std::vector<std::string>{"PRMSL", "VGRD"}));
    EXPECT_EQ((*leads)[3].variables, (std::vector<std::string>{"PRMSL", "VGRD"}));
    // The run loads without them.
    EXPECT_EQ(stored_leads(*w.state), (std::vector<std::uint32_t>{0}));

    // The mirror mended: the next pass fetches what was refused and the run is whole.
    write_tree(mirror, gfs(), kCycle, lead_range(1, 3));
    expect_whole_after_a_pass(w, cycle);
}

TEST(FetchPassFaults, ARunThatDoesNotLoadLosesItsBadRowsAndIsWholeAfterTheNextPass) {
    TempDir dir;
    const fs::path mirror = dir.path() / "mirror";
    write_tree(mirror, gfs(), kCycle, lead_range(0, 3));
    auto host = mirror_host(mirror);
    ASSERT_TRUE(host);
    PassWorld w = pass_world(dir.path(), "2026-09-10T04:00:00Z", {"gfs"}, "0-3/1", 1, host->address());
    const fetch::Cycle cycle = cycle_of(kCycle);
    // Puts rows and files for leads 0 to 3 in place before the pass, so the fault made below is in
    // the archive while the mirror stays good.
    catalogue_wind(*w.state, *w.catalogue, gfs(), cycle, lead_range(0, 3));
    // Catalogued before the download checks: lead 2's UGRD file holds its VGRD message.
    const fs::path lead2 = fetch::archive_path(w.state->data_dir, fetch::FileKey{&gfs(), "0p25", cycle, 2});
    // The row still says UGRD while its file now holds VGRD. The file is already there, so without
    // overwrite_existing the copy would fail.
    fs::copy_file(lead2 / "VGRD_10m.grb2", lead2 / "UGRD_10m.grb2", fs::copy_options::overwrite_existing);

    {
        LogCapture log;
        // Loading finds the bad message, and the pass removes its row and file. The replacement is
        // left to the next pass, so the run stays incomplete after this one.
        ASSERT_TRUE(run_pass(w, gfs()));
        EXPECT_NE(log.text().find("a catalogued message does not load: dropped, to be fetched again model=gfs "
                                  "cycle=2026-09-09T18Z lead=2 var=UGRD"),
                  std::string::npos)
            << log.text();
    }
    feed::ModelStatus s = status_of(*w.state, "gfs");
    ASSERT_TRUE(s.last_error);
    EXPECT_TRUE(
        s.last_error->starts_with("1 message(s) of 2026-09-09T18Z did not load and were dropped, to be "
                                  "fetched again: UGRD at 2 h: the message holds VGRD, expected UGRD"))
        << *s.last_error;
    EXPECT_FALSE(s.complete);
    EXPECT_FALSE(fs::exists(lead2 / "UGRD_10m.grb2"));
    auto row = w.catalogue->lookup("gfs", "0p25", cycle, 2, "UGRD", "10 m above ground");
    // Two layers: the lookup must have worked, and what it returned must be empty. Testing only
    // the second would dereference a failed result.
    ASSERT_TRUE(row);
    EXPECT_FALSE(*row);
    // The good leads are loaded.
    EXPECT_EQ(stored_leads(*w.state), (std::vector<std::uint32_t>{0, 1, 3}));

    expect_whole_after_a_pass(w, cycle);
}

TEST(FetchPassFaults, AStalledUnitEndsAndShowsWhileThePassGoesOn) {
    TempDir dir;
    const fs::path mirror = dir.path() / "mirror";
    write_tree(mirror, gfs(), kCycle, lead_range(0, 8));
    filehost::Script script;
    // The 150 ms are well under the 1 s window, so these requests do not count as stalled, yet
    // they keep the pass busy long enough to be watched.
    script["*"].delay_ms = 150;
    // Lead 1's messages never come: far longer than the window below.
    script["/gfs.20260909/18/atmos/gfs.t18z.pgrb2.0p25.f001"].delay_ms = 8000;
    auto host = mirror_host(mirror, script);
    ASSERT_TRUE(host);
    PassWorld w = pass_world(dir.path(), "2026-09-10T04:00:00Z", {"gfs"}, "0-8/1", 1, host->address());
    // With one worker the units run one after another, so when lead 1 gives up after about a
    // second, later leads are still to be fetched.
    w.loop.workers = 1;
    // The loop's client, with the low-speed window shortened from 30 s to 1 s.
    auto mirror_record = fetch::parse_mirror(host->address(), gfs());
    ASSERT_TRUE(mirror_record);
    // Under 1024 bytes/s for 1 s ends a transfer. Lead 1 sends nothing for 8 s, so it is cut off
    // by this window and not by the 120 s limit.
    auto client = fetch::FetchClient::build({*mirror_record}, 3, 120s, fetch::LowSpeed{1024, 1s});
    ASSERT_TRUE(client) << client.error().chain();
    const feed::FetchPlan plan = feed::current_plan(*w.state);

    std::atomic<bool> ended = false;
    Result<void> result;
    LogCapture log;
    // Runs the pass beside the test so that its status can be read meanwhile. Declared after what
    // it uses, the thread is joined first if an ASSERT leaves the test early. The result is
    // written by the thread and must not be read before the join.
    std::jthread pass([&] {
        fetch::TransferLoop loop;
        result = loop.run(feed::fetch_pass(*w.state, w.loop, plan, gfs(), *client, *w.catalogue, false));
        ended = true;
    });
    // The stall shows in the status the fetch endpoint reads while later units still download.
    std::optional<feed::ModelStatus> seen;
    // Ends at the first error seen or when the pass is over. If the pass ends without one having
    // been seen, seen stays empty and the next ASSERT fails.
    while (!ended) {
        const feed::ModelStatus s = status_of(*w.state, "gfs");
        if (s.last_error) {
            seen = s;
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(seen) << "the pass ended before its status showed the stall";
    // The pass field is still set in the copy that was taken, which proves that the error was
    // published during the pass and not in its closing report.
    EXPECT_TRUE(seen->pass) << "the stall showed only once the pass had ended";
    EXPECT_NE(seen->last_error->find("gfs 2026-09-09T18Z 0p25 f001 UGRD: local moved less than 1024 bytes/s for 1 s on "
                                     "gfs.20260909/18/atmos/gfs.t18z.pgrb2."
                                     "0p25.f001: the transfer stalled"),
              std::string::npos)
        << *seen->last_error;
    const nlohmann::ordered_json errors = feed::fetch_statuses(w.state->fetch_status);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["model"], "gfs");
    pass.join();
    ASSERT_TRUE(result) << result.error().chain();

    // The unit ended at its first stalled message; the pass went on with the next units.
    const feed::ModelStatus s = status_of(*w.state, "gfs");
    ASSERT_TRUE(s.last_error);
    // Lead 1's three messages all count as failed, though the mirror got a single request for its
    // file: after the first stall the other two are given up without being asked for. Of the nine
    // leads 0 to 8, eight remain.
    EXPECT_TRUE(s.last_error->starts_with("3 downloads failed: ")) << *s.last_error;
    EXPECT_EQ(s.leads, 8u);
    std::size_t lead1_requests = 0;
    // Matching the end of the path counts requests for the message file itself and leaves out
    // paths that go on after .f001.
    for (const filehost::LogEntry& e : host->log()) lead1_requests += e.path.ends_with(".f001") ? 1u : 0u;
    EXPECT_EQ(lead1_requests, 1u);
    EXPECT_EQ(stored_leads(*w.state), (std::vector<std::uint32_t>{0, 2, 3, 4, 5, 6, 7, 8}));
}

// The number of rows of the catalogue, read on a connection of its own; 0 before it exists.
int catalogue_rows(const fs::path& path) {
    // Any failure, such as a file or table that does not exist yet, leaves rows at 0, which the
    // polling test takes as not there yet. Opening read-only never creates the file, so polling
    // cannot get ahead of the server.
    sqlite3* db = nullptr;
    int rows = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The server may be writing at the same moment; a locked database is retried for up to 5 s
        // before the query gives up.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM messages", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            rows = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    // SQLite hands out a connection even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return rows;
}

std::string integrity(const fs::path& path) {
    sqlite3* db = nullptr;
    std::string out;
    // Opened for writing because a killed writer can leave a journal behind that the next
    // connection must recover. Without the create flag, a missing file is an error and not a new,
    // empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return "cannot open";
    sqlite3_stmt* st = nullptr;
    // SQLite answers with the single row ok for a sound database and otherwise with rows naming
    // the problems, which are joined here. If the statement cannot be prepared the text is empty,
    // which is not ok either.
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

TEST(FetchPassFaults, AProgramKilledDuringAPassOverABrokenMirrorLeavesItsCatalogueWhole) {
    TempDir dir;
    const fs::path mirror = dir.path() / "mirror";
    write_tree(mirror, gfs(), kCycle, lead_range(0, 30));
    // The broken leads come early, so the pass meets them before the kill. If leads arrive in
    // order, 0 to 7 give 3+3+3+1+3+2+3+2 = 20 rows, the number waited for below.
    break_lead(mirror, 3, MirrorFault::swapped_inventory);
    break_lead(mirror, 5, MirrorFault::garbage_sections);
    break_lead(mirror, 7, MirrorFault::other_cycle);
    filehost::Script script;
    // Slows each request so that the pass over 31 leads is still running when the row count is
    // reached.
    script["*"].delay_ms = 40;
    auto host = mirror_host(mirror, script);
    ASSERT_TRUE(host);
    // The real program is given the same cycle, leads and clock as the worlds in this test; port 0
    // lets the system pick a free one.
    const nlohmann::json config{{"data_dir", (dir.path() / "data").string()},
                                {"rules_dir", MRV_SOURCE_DIR "/rules"},
                                {"land", "none"},
                                {"fetch", true},
                                {"models", {"gfs"}},
                                {"gfs_leads", "0-30/1"},
                                {"runs", 1},
                                {"gfs_mirrors", {host->address()}},
                                {"clock_start", "2026-09-10T04:00:00Z"},
                                {"port", 0}};
    const fs::path config_path = dir.path() / "headless.json";
    write_bytes(config_path, config.dump());
    const fs::path catalogue = fetch::catalogue_path(dir.path() / "data");
    {
        HeadlessProcess server(config_path.string());
        ASSERT_TRUE(server.running()) << server.output();
        server.keep_reading();
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (catalogue_rows(catalogue) < 20 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(20ms);
        }
        // The loop also ends at its time limit, so the count is checked again before the kill.
        ASSERT_GE(catalogue_rows(catalogue), 20) << server.output_now();
        // Comes at no chosen point of the pass, perhaps between writing a file and its row, or
        // inside a transaction.
        server.kill_now();
        EXPECT_FALSE(server.running());
    }
    // Checked before a new world uses the catalogue, so the result describes what the kill left
    // behind.
    EXPECT_EQ(integrity(catalogue), "ok");

    // What was catalogued is whole; the refused messages never were; after the mirror is mended
    // a pass makes the run whole.
    write_tree(mirror, gfs(), kCycle, lead_range(0, 30));
    // Takes away the delays, so the remaining leads are fetched at full speed.
    host->set_script({});
    PassWorld w = pass_world(dir.path(), "2026-09-10T04:00:00Z", {"gfs"}, "0-30/1", 1, host->address());
    const fetch::Cycle cycle = cycle_of(kCycle);
    // Before the next pass, so the rows are the killed program's own: each must point to a
    // finished file, or a half-written message would count as fetched.
    expect_rows_hold_their_messages(w.state->data_dir, *w.catalogue, cycle);
    ASSERT_TRUE(run_pass(w, gfs()));
    const feed::ModelStatus s = status_of(*w.state, "gfs");
    EXPECT_TRUE(s.complete);
    // The message is built only when the check fails, and then last_error has a value to read.
    EXPECT_FALSE(s.last_error) << *s.last_error;
    // Leads 0 to 30 are 31, the three that were broken among them.
    EXPECT_EQ(stored_leads(*w.state).size(), 31u);
    expect_rows_hold_their_messages(w.state->data_dir, *w.catalogue, cycle);
    EXPECT_EQ(integrity(catalogue), "ok");
}

}  // namespace
}  // namespace mrv::api::test
