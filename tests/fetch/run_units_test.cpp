/*
 * Runs the fetch step end to end against a loopback HTTP host. A test fills one temporary folder
 * with mirror files, starts a host on it, and fetches into a second folder that also holds the
 * catalogue. The units come either from a plan filtered through that catalogue or are built by
 * hand for fetch_unit, which leaves the catalogue out. The tests then compare the returned outcome
 * with the rows, files, host log and captured log lines. Broken bodies, absent files, a refused
 * insert and cancellation are each set up on purpose, to show how far one failure spreads.
 */
#include "fetch/run_units.hpp"

#include <atomic>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "fetch/archive.hpp"
#include "fetch/fetch_cases.hpp"
#include "fetch/log_capture.hpp"
#include "fetch/loopback.hpp"
#include "mirror_tree.hpp"
#include "support/temp_dir.hpp"

namespace mrv::fetch {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using mrv::test_support::TempDir;
using namespace std::chrono_literals;

using testing_support::cycle_0610;

// Builds the bytes of one GFS message for the 06Z cycle. The key has to be one that gfs_model()
// lists, because the result of the search is dereferenced.
std::vector<std::uint8_t> message(std::string_view key, std::uint32_t lead) {
    const ModelVariable* mv = nullptr;
    for (const auto& v : gfs_model().variables) {
        if (v.key == key) mv = &v;
    }
    return *fixture_mirror::field_message(*mv, cycle_0610(), lead, {});
}

// Replaces a file that is already there and creates missing parent folders, so a test can spoil
// one file of a generated tree or build a tree from nothing. Binary mode keeps the bytes exactly
// as given.
void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_text(const fs::path& path, const std::string& text) {
    write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Searches the whole folder tree by extension, so a leftover partial download is found at whatever
// depth the archive put it.
std::vector<std::string> part_files(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.path().extension() == ".part") found.push_back(e.path().string());
    }
    return found;
}

// The host serves tree, while data receives the archive and the catalogue. The catalogue has to be
// declared after data: it opens a file inside that folder, and the reverse order of destruction
// closes it before the folder is removed.
struct RunUnitsTest : ::testing::Test {
    TempDir tree;
    TempDir data;
    Catalogue catalogue = *Catalogue::open(catalogue_path(data.path()));

    // Plans one cycle of the model's first product and keeps the units that units_to_fetch selects
    // for this data folder and catalogue. With vars left empty, a GFS lead comes out as three
    // messages. The order of leads matters to callers: {3, 0} makes lead 3 the first unit.
    std::vector<Unit> plan_units(const Model& model, std::vector<std::uint32_t> leads,
                                 std::vector<std::string> vars = {}) {
        auto plan = new_plan(model, std::string(model.products.front()), {cycle_0610()}, std::move(leads),
                             *parse_variables(vars));
        // EXPECT is used here because ASSERT returns without a value and so does not compile in a
        // function that returns one.
        EXPECT_TRUE(plan);
        auto selection = units_to_fetch(*plan, data.path(), catalogue);
        EXPECT_TRUE(selection);
        return std::move(selection->units);
    }

    // Runs the units without a progress callback. The outcome is returned by value once run_task
    // has finished, so the client can live in this function.
    Result<StepOutcome> run(std::vector<Unit> units, const filehost::FileHost& host, std::size_t workers) {
        auto client = *FetchClient::build({local_mirror(host)}, 1, 30s);
        return run_task(run_units(std::move(units), client, data.path(), catalogue, workers, {}));
    }
};

// The plain good case: three units shared by two workers, checked from the outcome down to the
// stored bytes and the requests the host saw.
TEST_F(RunUnitsTest, ThreeLeadsWithTwoWorkers) {
    ASSERT_TRUE(fixture_mirror::write_mirror_tree(tree.path(), gfs_model(), cycle_0610(), {0, 1, 2}, {}));
    auto host = start_host(tree.path());
    // Holds units done, units in total and bytes so far, one entry for each call of the callback.
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> progress;
    auto client = *FetchClient::build({local_mirror(*host)}, 3, 30s);
    auto step =
        run_task(run_units(plan_units(gfs_model(), {0, 1, 2}), client, data.path(), catalogue, 2,
                           [&](std::uint64_t d, std::uint64_t t, std::uint64_t b) { progress.emplace_back(d, t, b); }));
    ASSERT_TRUE(step) << step.error().chain();
    // Three leads of three messages each make 9. This counts messages, while the progress callback
    // below counts units and so is called 3 times.
    EXPECT_EQ(step->fetched, 9u);
    EXPECT_EQ(step->failed, 0u);
    EXPECT_TRUE(step->not_published.empty());
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(std::get<0>(progress.back()), 3u);
    EXPECT_EQ(std::get<2>(progress.back()), step->bytes);

    for (std::uint32_t lead : {0u, 1u, 2u}) {
        SCOPED_TRACE(lead);
        const FileKey key{&gfs_model(), "0p25", cycle_0610(), lead};
        // The expected offsets are read from the inventory the host served, not from the
        // catalogue, so the two sides of the comparison are independent.
        auto idx_text = std::ifstream(tree.path() / *inventory_url(key));
        std::stringstream text;
        text << idx_text.rdbuf();
        const auto entries = *parse_idx(text.str());
        auto rows = *catalogue.messages("gfs", "0p25", cycle_0610());
        std::vector<MessageRow> of_lead;
        // The query returns the rows of the whole cycle, 9 here, so they are narrowed to the lead
        // under test.
        for (auto& r : rows) {
            if (r.lead_h == lead) of_lead.push_back(r);
        }
        ASSERT_EQ(of_lead.size(), 3u);
        for (const MessageRow& row : of_lead) {
            EXPECT_EQ(row.source, "local");
            // Message numbers start at 1 and the parsed entries at 0, so message 3 is entries[2].
            // The bounds are asserted first because the number is used as an index just below.
            ASSERT_GE(row.msg_num, 1u);
            ASSERT_LE(row.msg_num, 3u);
            EXPECT_EQ(row.offset, entries[row.msg_num - 1].offset);
            // The path in a row is relative to the data folder, and its size on disk has to equal
            // the byte count in the row.
            EXPECT_EQ(fs::file_size(data.path() / row.path), row.bytes);
        }
        EXPECT_TRUE(fs::exists(archive_path(data.path(), key) / *inventory_file_name(key)));
    }
    EXPECT_TRUE(part_files(data.path()).empty());
    // Two workers may have at most two requests open at once, even though there are three units.
    EXPECT_LE(host->most_in_flight(), 2);
    // Only inventories are fetched whole. A GFS file holds several messages, so a request for it
    // without a range would download far more than the one wanted.
    for (const auto& e : host->log()) {
        if (!e.path.ends_with(".idx")) {
            EXPECT_FALSE(e.range.empty()) << e.path;
        }
    }
}

// Puts a spoiled UGRD in front of a good VGRD in the same file, so that one unit has to report a
// failure and a success side by side.
TEST_F(RunUnitsTest, BadBodiesFailOnlyTheirOwnMessage) {
    const FileKey key{&gfs_model(), "0p25", cycle_0610(), 0};
    const std::string file = gfs_model().file_path(key, "");
    const auto good_v = message("vgrd10", 0);
    // A message whose indicator declares 1000 bytes, 998 sent.
    std::vector<std::uint8_t> short_one(998, 0);
    const std::string grib = "GRIB";
    std::copy(grib.begin(), grib.end(), short_one.begin());
    // Byte 7 is the edition number, 2. Bytes 8 to 15 hold the total length, most significant byte
    // first, so 0x03 and 0xE8 at the end give 3 * 256 + 232 = 1000.
    short_one[7] = 2;
    short_one[14] = 0x03;
    short_one[15] = 0xE8;
    // GRIB closes a message with the text 7777. With it in place the body has the right start and
    // end, and a check of those markers alone would accept it.
    std::fill(short_one.end() - 4, short_one.end(), '7');
    const std::vector<std::uint8_t> ten(10, 'x');

    struct Case {
        const char* name;
        std::vector<std::uint8_t> first;  // UGRD's bytes
        std::uint64_t idx_end_extra;  // a next offset past the end of the file, making a range too long
        std::string error;
    };
    const Case cases[] = {
        {"10 bytes", ten, 0, "gfs 2026-09-10T06Z 0p25 f000 UGRD from local: message too short (10 bytes)"},
        {"1000 declared, 998 sent", short_one, 0,
         "gfs 2026-09-10T06Z 0p25 f000 UGRD from local: indicator declares 1000 bytes, got 998"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> body = c.first;
        body.insert(body.end(), good_v.begin(), good_v.end());
        write_file(tree.path() / file, body);
        // An inventory gives only start offsets, so a message ends where the next one starts. VGRD
        // starts at the size of the first body, which makes UGRD's range bytes 0-9 in the first
        // case and 0-997 in the second.
        write_text(tree.path() / (file + ".idx"), fmt::format("1:0:d=2026091006:UGRD:10 m above ground:anl:\n"
                                                              "2:{}:d=2026091006:VGRD:10 m above ground:anl:\n",
                                                              c.first.size()));
        auto host = start_host(tree.path());
        auto client = *FetchClient::build({local_mirror(*host)}, 1, 30s);
        auto unit = run_task(fetch_unit(client, data.path(), Unit{{kVariables[0], kVariables[1]}, key}));
        // fetch_unit returns a variant. One bad message must still give a UnitOutcome, with the
        // failure listed inside it.
        ASSERT_TRUE(std::holds_alternative<UnitOutcome>(unit));
        const auto& outcome = std::get<UnitOutcome>(unit);
        ASSERT_EQ(outcome.failed.size(), 1u);
        EXPECT_EQ(outcome.failed[0].error.chain(), c.error);
        ASSERT_EQ(outcome.fetched.size(), 1u);
        EXPECT_EQ(outcome.fetched[0].variable, "VGRD");
    }

    {
        SCOPED_TRACE("a 206 short of its range");
        const auto good_u = message("ugrd10", 0);
        std::vector<std::uint8_t> body = good_u;
        body.insert(body.end(), good_v.begin(), good_v.end());
        write_file(tree.path() / file, body);
        // The third entry starts 100 bytes past the end of the file, which stretches VGRD's range
        // beyond what exists. With bodies of 200 bytes each, the range would be 200-499: 300 bytes
        // expected, 200 returned. PRMSL itself is not asked for.
        const std::uint64_t end = body.size() + 100;
        write_text(tree.path() / (file + ".idx"), fmt::format("1:0:d=2026091006:UGRD:10 m above ground:anl:\n"
                                                              "2:{}:d=2026091006:VGRD:10 m above ground:anl:\n"
                                                              "3:{}:d=2026091006:PRMSL:mean sea level:anl:\n",
                                                              good_u.size(), end));
        auto host = start_host(tree.path());
        auto client = *FetchClient::build({local_mirror(*host)}, 1, 30s);
        auto unit = run_task(fetch_unit(client, data.path(), Unit{{kVariables[0], kVariables[1]}, key}));
        const auto& outcome = std::get<UnitOutcome>(unit);
        ASSERT_EQ(outcome.failed.size(), 1u);
        EXPECT_EQ(outcome.failed[0].error.chain(),
                  fmt::format("local returned {} bytes for {} bytes={}-{}, expected {}", good_v.size(), file,
                              good_u.size(), end - 1, end - good_u.size()));
        EXPECT_EQ(outcome.fetched.size(), 1u);
    }
}

// ICON-EU has one bzip2 file per variable, so a plain GRIB message written over the V_10M file
// must fail in unpacking and leave UGRD alone.
TEST_F(RunUnitsTest, IconEuBodyThatIsNotBzip2) {
    const Model& icon = *model_by_id("icon-eu");
    ASSERT_TRUE(fixture_mirror::write_mirror_tree(tree.path(), icon, cycle_0610(), {0}, {}));
    const FileKey key{&icon, "0p0625", cycle_0610(), 0};
    write_file(tree.path() / icon.file_path(key, "V_10M"), message("vgrd10", 0));
    auto host = start_host(tree.path());
    auto client = *FetchClient::build({local_mirror(*host)}, 1, 30s);
    auto unit = run_task(fetch_unit(client, data.path(), Unit{{kVariables[0], kVariables[1]}, key}));
    const auto& outcome = std::get<UnitOutcome>(unit);
    ASSERT_EQ(outcome.fetched.size(), 1u);
    EXPECT_EQ(outcome.fetched[0].variable, "UGRD");
    // The file holds a single message, so its number is 1 and its offset 0.
    EXPECT_EQ(outcome.fetched[0].msg_num, 1u);
    EXPECT_EQ(outcome.fetched[0].offset, 0u);
    ASSERT_EQ(outcome.failed.size(), 1u);
    // Only the start is compared, because the text after the colon gives the detail of why
    // unpacking failed.
    EXPECT_TRUE(
        outcome.failed[0].error.chain().starts_with("icon-eu 2026-09-10T06Z 0p0625 f000 V_10M from local: not bzip2: "))
        << outcome.failed[0].error.chain();
}

// One GDPS unit meets three fates at once: one variable arrives, one has no file, and one has a
// file of 20 bytes that is no message. A second unit has no files at all.
TEST_F(RunUnitsTest, MixedUnitAndAbsentUnits) {
    LogCapture log;
    const Model& gdps = *model_by_id("gdps");
    ASSERT_TRUE(fixture_mirror::write_mirror_tree(tree.path(), gdps, cycle_0610(), {0}, {}));
    const FileKey key{&gdps, "0p15", cycle_0610(), 0};
    fs::remove(tree.path() / gdps.file_path(key, "WindV_AGL-10m"));
    write_file(tree.path() / gdps.file_path(key, "Pressure_MSL"), std::vector<std::uint8_t>(20, 'x'));
    auto host = start_host(tree.path());
    // Lead 3 is not in the tree at all.
    auto step = run(plan_units(gdps, {3, 0}), *host, 1);
    ASSERT_TRUE(step) << step.error().chain();
    EXPECT_EQ(step->fetched, 1u);
    EXPECT_EQ(step->failed, 1u);
    ASSERT_EQ(step->failed_units.size(), 1u);
    // The failed unit is cut down to the variable that failed. The absent one is reported under
    // not_published instead, so the two kinds stay apart.
    EXPECT_EQ(step->failed_units[0].variables, std::vector<Variable>{kVariables[2]});
    // Sorted by lead: the lead-0 unit reduced to its absent variable, then the absent lead 3.
    ASSERT_EQ(step->not_published.size(), 2u);
    EXPECT_EQ(step->not_published[0].key.lead, 0u);
    EXPECT_EQ(step->not_published[0].variables, std::vector<Variable>{kVariables[1]});
    EXPECT_EQ(step->not_published[1].key.lead, 3u);
    // The log numbers units in the order they finish. With one worker that is the planned order,
    // so lead 3 is [1/2] here although it comes last in the sorted not_published list.
    EXPECT_TRUE(log.sink().contains("[1/2] gdps 2026-09-10T06Z 0p15 f003: not published yet"));
    EXPECT_TRUE(log.sink().contains("message failed key=gdps 2026-09-10T06Z 0p15 f000 var=PRMSL"));
    EXPECT_TRUE(log.sink().contains("[2/2] gdps 2026-09-10T06Z 0p15 f000: 1 message(s), "));
    EXPECT_TRUE(log.sink().contains(
        "[2/2] gdps 2026-09-10T06Z 0p15 f000: 1 message(s) listed or asked for, not published yet"));
}

// The host has no files to serve. A missing inventory must not count as an error: the step
// succeeds with nothing fetched and the unit listed as not published.
TEST_F(RunUnitsTest, AnAbsentInventoryIsNotPublishedYet) {
    LogCapture log;
    fs::create_directories(tree.path());
    auto host = start_host(tree.path());
    auto step = run(plan_units(gfs_model(), {0}), *host, 4);
    ASSERT_TRUE(step);
    ASSERT_EQ(step->not_published.size(), 1u);
    EXPECT_EQ(step->fetched, 0u);
    EXPECT_TRUE(log.sink().contains("[1/1] gfs 2026-09-10T06Z 0p25 f000: not published yet"));
}

TEST_F(RunUnitsTest, AFailedInsertEndsTheRunAndKeepsEarlierRows) {
    ASSERT_TRUE(fixture_mirror::write_mirror_tree(tree.path(), gfs_model(), cycle_0610(), {0, 1, 2, 3}, {}));
    {
        // A second connection adds a trigger to the catalogue the fixture has already opened.
        // SQLite keeps triggers in the database file, so inserts made through the fixture's own
        // connection run into it too.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(catalogue_path(data.path()).c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse_lead_2 BEFORE INSERT ON messages WHEN NEW.lead_h = 2 "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    auto host = start_host(tree.path());
    // A single worker takes the leads in order, so leads 0 and 1 are stored before lead 2 is
    // refused. That leaves 2 * 3 = 6 rows, and lead 3 adds none.
    auto step = run(plan_units(gfs_model(), {0, 1, 2, 3}), *host, 1);
    ASSERT_FALSE(step);
    EXPECT_NE(step.error().chain().find("refused"), std::string::npos) << step.error().chain();
    auto rows = catalogue.messages("gfs", "0p25", cycle_0610());
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 6u);
    for (const auto& r : *rows) EXPECT_LT(r.lead_h, 2u);
}

TEST_F(RunUnitsTest, FetchStepCancelledWhileTheHostDelays) {
    ASSERT_TRUE(fixture_mirror::write_mirror_tree(tree.path(), gfs_model(), cycle_0610(), {0, 1}, {}));
    const FileKey slow_key{&gfs_model(), "0p25", cycle_0610(), 1};
    // The script is keyed by request path, which starts with a slash, while file_path gives none.
    // The key names the GRIB file only, so the inventory of lead 1 is not delayed.
    const std::string slow_path = "/" + gfs_model().file_path(slow_key, "");
    filehost::Script script;
    script[slow_path].delay_ms = 10000;
    auto host = start_host(tree.path(), script);
    auto client = *FetchClient::build({local_mirror(*host)}, 1, 60s);
    // The model leaves the plan once the first lead is in and the host holds the slow range.
    std::uint64_t done = 0;
    auto progress = [&](std::uint64_t d, std::uint64_t, std::uint64_t) { done = d; };
    // Both conditions are needed. The first lets lead 0 finish so there are rows to keep, and the
    // second makes the cancellation land while a request is open.
    auto still_planned = [&] { return !(done >= 1 && host->in_flight() > 0); };
    auto step = run_task(
        fetch_step(plan_units(gfs_model(), {0, 1}), client, data.path(), catalogue, 1, progress, still_planned));
    ASSERT_TRUE(step) << step.error().chain();
    // Leaving the plan is a normal result of the step, not an error, and the three rows of the
    // finished lead stay in the catalogue.
    EXPECT_TRUE(std::holds_alternative<Cancelled>(*step));
    auto rows = catalogue.messages("gfs", "0p25", cycle_0610());
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 3u);
    for (const auto& r : *rows) EXPECT_EQ(r.lead_h, 0u);
}

// The predicate is false from the start. The empty host log shows that it is asked before the
// first request goes out, inventory included.
TEST_F(RunUnitsTest, FetchStepNotPlannedAtTheStartFetchesNothing) {
    auto host = start_host(tree.path());
    auto client = *FetchClient::build({local_mirror(*host)}, 1, 60s);
    auto step =
        run_task(fetch_step(plan_units(gfs_model(), {0}), client, data.path(), catalogue, 1, {}, [] { return false; }));
    ASSERT_TRUE(step);
    EXPECT_TRUE(std::holds_alternative<Cancelled>(*step));
    EXPECT_TRUE(host->log().empty());
}

}  // namespace
}  // namespace mrv::fetch
