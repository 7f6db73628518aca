/*
 * Exercises the SQLite catalogue of fetched messages: its table and stored text, the order and
 * grouping of each query, and its behaviour with damaged rows, odd file names and a file it cannot
 * write. Tests open a Catalogue in a temporary folder with open_in, insert rows made by row, and
 * compare what the queries return. RawDb is a second connection to the same file, used to see the
 * stored values or to plant rows that the Catalogue would not write itself. Where a test reopens a
 * file, an inner block first closes the earlier Catalogue.
 */
#include "fetch/catalogue.hpp"

#include <fstream>
#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "base/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "support/unwritable.hpp"

namespace mrv::fetch {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using test_support::TempDir;
using test_support::Unwritable;

// Both times appear as literal text in the raw SQL checks, 2025-06-01T12:00:00Z and
// 2025-06-01T16:03:07Z, so they must change together with those strings.
const sys_seconds kCycle = sys_days{2025y / 6 / 1} + 12h;
const sys_seconds kFetched = sys_days{2025y / 6 / 1} + 16h + 3min + 7s;

// Several fields follow from the lead, so that expected values can be worked out by hand. Lead 3
// with UGRD gives the path archive/x/0p25/f003/UGRD.grb2, 1003 bytes and message number 4; the
// byte totals in the summary tests rely on this.
MessageRow row(std::string model, Cycle cycle, std::uint32_t lead, std::string variable, std::uint64_t offset = 0) {
    const std::string level = variable == "PRMSL" ? "mean sea level" : "10 m above ground";
    return MessageRow{.model = std::move(model),
                      .product = "0p25",
                      .cycle = cycle,
                      .lead_h = lead,
                      .variable = variable,
                      .level = level,
                      .path = fmt::format("archive/x/0p25/f{:03}/{}.grb2", lead, variable),
                      .bytes = 1000 + lead,
                      .source = "aws",
                      .msg_num = lead + 1,
                      .offset = offset,
                      .fetched_at = kFetched};
}

Catalogue open_in(const std::filesystem::path& dir) {
    auto c = Catalogue::open(catalogue_path(dir));
    if (!c) ADD_FAILURE() << c.error().chain();
    return std::move(*c);
}

// A second, plain SQLite connection on the same file, to look at or damage what is stored.
class RawDb {
public:
    // Without the create flag, a missing file is a failure here instead of a new empty database
    // that would hide a wrong path.
    explicit RawDb(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    void exec(const std::string& sql) {
        // Stays null unless SQLite allocates a message; sqlite3_free accepts null, so both
        // outcomes end the same way.
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        sqlite3_free(msg);
    }
    // Gives the first column of each row as text, which is why the queries join several columns
    // with ||. If the statement cannot be prepared, st stays null, the loop ends at once and the
    // result is empty.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // The pointer is valid only until the next step, so the text is copied at once. An SQL
            // NULL becomes the word "NULL" to keep it apart from an empty string.
            const auto* t = sqlite3_column_text(st, 0);
            out.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// Fills the columns in table order with fixed values apart from the four given; bytes is 1, which
// the summary check counts on. The lead is a long long so that values outside 32 unsigned bits can
// be planted. The texts go between quotes as they are and must not contain a single quote.
std::string insert_sql(const std::string& model, const std::string& cycle, long long lead,
                       const std::string& fetched_at) {
    return fmt::format(
        "INSERT INTO messages VALUES ('{}', '0p25', '{}', {}, 'UGRD', '10 m above ground', 'p', 1, 'aws', 1, 0, "
        "'{}')",
        model, cycle, lead, fetched_at);
}

TEST(Catalogue, OpenCreatesFolderFileTableAndIndex) {
    TempDir tmp;
    const auto dir = tmp.path() / "a" / "b";
    {
        // Neither folder exists yet, so opening has to create a and then b. The block closes this
        // connection before the file is inspected.
        Catalogue c = open_in(dir);
        ASSERT_TRUE(c.insert(row("gfs", kCycle, 0, "UGRD")));
    }
    const auto file = dir / "catalogue.sqlite3";
    ASSERT_TRUE(std::filesystem::exists(file));
    RawDb raw(file);
    // Write-ahead logging is recorded in the database file itself, so another connection sees it
    // as well.
    EXPECT_EQ(raw.column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    // Each text is name, type, not-null flag and position in the primary key. Positions 1 to 6
    // mean that the key is model, product, cycle, lead, variable and level; the columns with 0 are
    // only data. The word notnull is quoted because it is an SQLite keyword.
    EXPECT_EQ(
        raw.column("SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || pk FROM pragma_table_info('messages')"),
        (std::vector<std::string>{"model TEXT 1 1", "product TEXT 1 2", "cycle TEXT 1 3", "lead_h INTEGER 1 4",
                                  "variable TEXT 1 5", "level TEXT 1 6", "path TEXT 1 0", "bytes INTEGER 1 0",
                                  "source TEXT 1 0", "msg_num INTEGER 1 0", "offset INTEGER 1 0",
                                  "fetched_at TEXT 1 0"}));
    EXPECT_EQ(raw.column("SELECT name FROM pragma_index_info('messages_by_cycle')"),
              (std::vector<std::string>{"model", "product", "cycle", "lead_h"}));
    // Times are stored as fixed-width RFC 3339 text.
    EXPECT_EQ(raw.column("SELECT cycle || ' ' || fetched_at FROM messages"),
              std::vector<std::string>{"2025-06-01T12:00:00Z 2025-06-01T16:03:07Z"});

    // Opening again changes nothing and keeps the rows.
    Catalogue again = open_in(dir);
    auto rows = again.messages("gfs", "0p25", kCycle);
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, std::vector<MessageRow>{row("gfs", kCycle, 0, "UGRD")});
}

TEST(Catalogue, MessagesRoundTripInLeadOffsetVariableOrder) {
    TempDir tmp;
    Catalogue c = open_in(tmp.path());
    // Takes the integer fields to their limits: 4294967295 is the largest 32-bit unsigned value,
    // and the size and offset are too large for a signed 64-bit integer.
    const MessageRow big = [] {
        MessageRow r = row("gfs", kCycle, 6, "VGRD", 0x8000000000000001u);
        r.bytes = 0xFFFFFFFFFFFFFFF0u;
        r.msg_num = 4294967295u;
        r.lead_h = 4294967295u;
        return r;
    }();
    const std::vector<MessageRow> in{row("gfs", kCycle, 3, "VGRD", 500), row("gfs", kCycle, 3, "UGRD", 500),
                                     row("gfs", kCycle, 3, "PRMSL", 100), row("gfs", kCycle, 0, "UGRD", 900), big,
                                     // Other cycles, products and models stay out.
                                     row("gfs", kCycle + 6h, 0, "UGRD"), row("aigfs", kCycle, 0, "UGRD")};
    for (const MessageRow& r : in) ASSERT_TRUE(c.insert(r));
    MessageRow other_product = row("gfs", kCycle, 0, "VGRD");
    other_product.product = "0p50";
    ASSERT_TRUE(c.insert(other_product));

    auto got = c.messages("gfs", "0p25", kCycle);
    ASSERT_TRUE(got) << got.error().chain();
    // Lead 0 comes first although its offset, 900, is larger than those at lead 3. Within lead 3,
    // offset 100 precedes 500, and the tie at 500 is settled by variable, UGRD before VGRD. The
    // row with the largest lead is last.
    EXPECT_EQ(*got, (std::vector<MessageRow>{in[3], in[2], in[1], in[0], big}));

    // Sizes and offsets of 2^63 or more are kept as their bits in SQLite's signed integers.
    RawDb raw(catalogue_path(tmp.path()));
    // 0xFFFFFFFFFFFFFFF0 is 2^64 - 16 and reads as -16 when signed; 0x8000000000000001 reads as
    // -(2^63 - 1). Reading the same bits back as unsigned restores the values, as the comparison
    // above shows.
    EXPECT_EQ(raw.column("SELECT bytes || ' ' || offset FROM messages WHERE lead_h = 4294967295"),
              std::vector<std::string>{"-16 -9223372036854775807"});
}

TEST(Catalogue, InsertReplacesARowOfTheSameKey) {
    TempDir tmp;
    Catalogue c = open_in(tmp.path());
    MessageRow first = row("gfs", kCycle, 3, "UGRD");
    // Only fields outside the key are changed below, so the second insert meets the first row's
    // key and must take its place without an error.
    MessageRow second = first;
    second.path = "archive/elsewhere.grb2";
    second.bytes = 77;
    second.source = "gcs";
    ASSERT_TRUE(c.insert(first));
    ASSERT_TRUE(c.insert(second));
    auto got = c.messages("gfs", "0p25", kCycle);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, std::vector<MessageRow>{second});
}

TEST(Catalogue, LookupFindsOneMessageOrNone) {
    TempDir tmp;
    Catalogue c = open_in(tmp.path());
    ASSERT_TRUE(c.insert(row("gfs", kCycle, 3, "UGRD")));
    ASSERT_TRUE(c.insert(row("gfs", kCycle, 3, "PRMSL")));

    auto found = c.lookup("gfs", "0p25", kCycle, 3, "UGRD", "10 m above ground");
    ASSERT_TRUE(found) << found.error().chain();
    // Two layers are unwrapped: the outer one says that the query ran, the inner one that a row
    // was found. The value is the stored path and size.
    ASSERT_TRUE(*found);
    EXPECT_EQ(**found, (std::pair<std::string, std::uint64_t>{"archive/x/0p25/f003/UGRD.grb2", 1003}));

    struct Miss {
        std::string model, product;
        Cycle cycle;
        std::uint32_t lead;
        std::string variable, level;
    };
    // Each entry differs from a stored row in exactly one key field, so a field missing from the
    // lookup would show as a false hit. "GFS" and "ugrd" also show that case matters.
    const std::vector<Miss> misses{{"GFS", "0p25", kCycle, 3, "UGRD", "10 m above ground"},
                                   {"gfs", "0p50", kCycle, 3, "UGRD", "10 m above ground"},
                                   {"gfs", "0p25", kCycle + 6h, 3, "UGRD", "10 m above ground"},
                                   {"gfs", "0p25", kCycle, 6, "UGRD", "10 m above ground"},
                                   {"gfs", "0p25", kCycle, 3, "ugrd", "10 m above ground"},
                                   {"gfs", "0p25", kCycle, 3, "UGRD", "surface"}};
    for (const Miss& m : misses) {
        auto none = c.lookup(m.model, m.product, m.cycle, m.lead, m.variable, m.level);
        ASSERT_TRUE(none) << none.error().chain();
        EXPECT_FALSE(*none) << m.model << " " << m.product << " " << m.lead << " " << m.variable << " " << m.level;
    }
}

TEST(Catalogue, LeadsGroupVariablesByLead) {
    TempDir tmp;
    Catalogue c = open_in(tmp.path());
    for (const MessageRow& r :
         {row("gfs", kCycle, 3, "VGRD"), row("gfs", kCycle, 0, "UGRD"), row("gfs", kCycle, 3, "UGRD"),
          row("gfs", kCycle, 0, "VGRD"), row("gfs", kCycle, 12, "PRMSL"), row("gfs", kCycle + 6h, 6, "UGRD")}) {
        ASSERT_TRUE(c.insert(r));
    }
    auto got = c.leads("gfs", "0p25", kCycle);
    ASSERT_TRUE(got) << got.error().chain();
    // The rows went in out of order, yet leads ascend and the variables within each are sorted.
    // Lead 6 is absent because it belongs to the next cycle.
    EXPECT_EQ(*got, (std::vector<LeadVariables>{{0, {"UGRD", "VGRD"}}, {3, {"UGRD", "VGRD"}}, {12, {"PRMSL"}}}));

    auto none = c.leads("gfs", "0p25", kCycle - 6h);
    ASSERT_TRUE(none);
    // A cycle without rows is an empty answer, not an error.
    EXPECT_TRUE(none->empty());
}

TEST(Catalogue, CyclesAndInventoryInTimeOrder) {
    TempDir tmp;
    Catalogue c = open_in(tmp.path());
    // Cycles across a day and a year end still sort as text in time order.
    const Cycle a = sys_days{2025y / 12 / 31} + 18h, b = sys_days{2026y / 1 / 1}, d = sys_days{2026y / 1 / 1} + 6h;
    for (const MessageRow& r :
         {row("gfs", d, 0, "UGRD"), row("gfs", b, 3, "VGRD"), row("gfs", b, 3, "UGRD"), row("gfs", a, 0, "UGRD"),
          row("gfs", b, 0, "PRMSL"), row("gfs", b, 0, "UGRD"), row("gdps", a, 0, "UGRD")}) {
        ASSERT_TRUE(c.insert(r));
    }
    auto cycles = c.cycles("gfs", "0p25");
    ASSERT_TRUE(cycles) << cycles.error().chain();
    EXPECT_EQ(*cycles, (std::vector<Cycle>{a, b, d}));

    auto inventory = c.inventory("gfs", "0p25");
    ASSERT_TRUE(inventory) << inventory.error().chain();
    // Sorted by cycle, then lead, then variable: for the cycle at midnight, lead 0 precedes lead 3
    // although it was inserted later. The gdps row shares a cycle with gfs but stays out.
    EXPECT_EQ(*inventory, (std::vector<CataloguedMessage>{{a, 0, "UGRD", "10 m above ground"},
                                                          {b, 0, "PRMSL", "mean sea level"},
                                                          {b, 0, "UGRD", "10 m above ground"},
                                                          {b, 3, "UGRD", "10 m above ground"},
                                                          {b, 3, "VGRD", "10 m above ground"},
                                                          {d, 0, "UGRD", "10 m above ground"}}));
}

TEST(Catalogue, SummaryPerModel) {
    TempDir tmp;
    Catalogue c = open_in(tmp.path());
    auto empty = c.summary();
    ASSERT_TRUE(empty) << empty.error().chain();
    // An empty catalogue has no models to report and gives an empty list without an error.
    EXPECT_TRUE(empty->empty());

    for (const MessageRow& r :
         {row("gfs", kCycle, 0, "UGRD"), row("gfs", kCycle, 3, "UGRD"), row("gfs", kCycle + 6h, 0, "UGRD"),
          row("gfs", kCycle - 18h, 0, "VGRD"), row("aigfs", kCycle, 6, "UGRD")}) {
        ASSERT_TRUE(c.insert(r));
    }
    auto got = c.summary();
    ASSERT_TRUE(got) << got.error().chain();
    // Each entry holds the model, its number of different cycles, its total bytes and its first
    // and last cycle, sorted by model. The four gfs rows cover three cycles, since two share
    // kCycle, and add up to 1000 + 1003 + 1000 + 1000 = 4003.
    EXPECT_EQ(*got, (std::vector<ModelSummary>{{"aigfs", 1, 1006, kCycle, kCycle},
                                               {"gfs", 3, 4003, kCycle - 18h, kCycle + 6h}}));
}

TEST(Catalogue, RemoveDeletesOneRowByItsKey) {
    TempDir tmp;
    Catalogue c = open_in(tmp.path());
    const MessageRow keep = row("gfs", kCycle, 0, "VGRD");
    MessageRow gone = row("gfs", kCycle, 0, "UGRD");
    ASSERT_TRUE(c.insert(keep));
    ASSERT_TRUE(c.insert(gone));
    // Only the key counts: the other fields of the row given may differ.
    gone.path = "elsewhere";
    gone.bytes = 1;
    ASSERT_TRUE(c.remove(gone));
    ASSERT_TRUE(c.remove(gone));  // not there any more: no error
    auto got = c.messages("gfs", "0p25", kCycle);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, std::vector<MessageRow>{keep});
}

TEST(Catalogue, ReadsStoredTimesWithFractionOrOffset) {
    TempDir tmp;
    Catalogue c = open_in(tmp.path());
    RawDb raw(catalogue_path(tmp.path()));
    // 14:00 at +02:00 is 12:00 UTC, so it must read as kCycle. The next row's cycle has half a
    // second, which is dropped because a cycle is counted in whole seconds.
    raw.exec(insert_sql("gfs", "2025-06-01T14:00:00+02:00", 0, "2025-06-01T16:03:07.250Z"));
    raw.exec(insert_sql("icon-eu", "2025-06-01T12:00:00.5Z", 0, "2025-06-01T16:03:07Z"));
    auto cycles = c.cycles("gfs", "0p25");
    ASSERT_TRUE(cycles) << cycles.error().chain();
    EXPECT_EQ(*cycles, std::vector<Cycle>{kCycle});
    auto inventory = c.inventory("icon-eu", "0p25");
    ASSERT_TRUE(inventory) << inventory.error().chain();
    ASSERT_EQ(inventory->size(), 1u);
    EXPECT_EQ(inventory->front().cycle, kCycle);
}

TEST(Catalogue, AStoredLeapSecondIsABadTime) {
    TempDir tmp;
    Catalogue c = open_in(tmp.path());
    ASSERT_TRUE(c.insert(row("gfs", kCycle, 0, "UGRD")));
    RawDb raw(catalogue_path(tmp.path()));
    // Read leniently, this would be a second copy of kCycle.
    raw.exec(insert_sql("gfs", "2025-06-01T11:59:60Z", 3, "2025-06-01T16:03:07Z"));

    // Capture begins after the inserts and before the query, so the warning checked below comes
    // from reading.
    mrv::testing_support::LogCapture log;
    auto cycles = c.cycles("gfs", "0p25");
    ASSERT_TRUE(cycles) << cycles.error().chain();
    // The bad row is skipped and logged, and the query as a whole still succeeds.
    EXPECT_EQ(*cycles, std::vector<Cycle>{kCycle});
    const std::string logged = log.text();
    EXPECT_NE(logged.find("operation=cycles model=gfs error=bad time 2025-06-01T11:59:60Z: input is out of range"),
              std::string::npos)
        << logged;
}

TEST(Catalogue, ABadStoredTimeFailsOnlyItsOwnRow) {
    TempDir tmp;
    Catalogue c = open_in(tmp.path());
    for (const MessageRow& r : {row("gfs", kCycle, 0, "UGRD"), row("gfs", kCycle, 3, "UGRD"),
                                row("gfs", kCycle + 6h, 0, "UGRD"), row("aigfs", kCycle, 0, "UGRD")}) {
        ASSERT_TRUE(c.insert(r));
    }
    RawDb raw(catalogue_path(tmp.path()));
    // A cycle of only a date and an hour, and a row of a good cycle whose stored time is damaged.
    raw.exec(insert_sql("gfs", "2025-06-01T06", 0, "2025-06-01T16:03:07Z"));
    raw.exec(insert_sql("gfs", "2025-06-01T06", 3, "2025-06-01T16:03:07Z"));
    raw.exec(
        "INSERT INTO messages VALUES ('gfs', '0p25', '2025-06-01T12:00:00Z', 6, 'UGRD', '10 m above ground', 'p', 1, "
        "'aws', 1, 0, 'yesterday')");

    mrv::testing_support::LogCapture log;
    auto cycles = c.cycles("gfs", "0p25");
    ASSERT_TRUE(cycles) << cycles.error().chain();
    // A damaged fetched_at does not matter here, since only the cycle's text is read.
    EXPECT_EQ(*cycles, (std::vector<Cycle>{kCycle, kCycle + 6h}));

    auto inventory = c.inventory("gfs", "0p25");
    ASSERT_TRUE(inventory) << inventory.error().chain();
    // Four gfs rows remain: the three inserted normally and the one whose fetched_at is
    // "yesterday", as the inventory does not read that column. Its cycle is good.
    EXPECT_EQ(inventory->size(), 4u);
    // kCycle - 6h is 06:00, the time that the shortened text would give if it were read leniently.
    for (const CataloguedMessage& m : *inventory) EXPECT_NE(m.cycle, kCycle - 6h);

    auto messages = c.messages("gfs", "0p25", kCycle);
    ASSERT_TRUE(messages) << messages.error().chain();
    // Here fetched_at is part of the result, so the row at lead 6 that the inventory kept is
    // dropped.
    EXPECT_EQ(*messages, (std::vector<MessageRow>{row("gfs", kCycle, 0, "UGRD"), row("gfs", kCycle, 3, "UGRD")}));

    // The damaged cycle is left out of gfs's summary; the cycles that read still count.
    auto summary = c.summary();
    ASSERT_TRUE(summary) << summary.error().chain();
    // The gfs bytes include the single byte of the "yesterday" row, whose cycle is good, but not
    // those of the two rows with the damaged cycle: 1000 + 1003 + 1 + 1000 = 3004.
    EXPECT_EQ(*summary, (std::vector<ModelSummary>{{"aigfs", 1, 1000, kCycle, kCycle},
                                                   {"gfs", 2, 1000 + 1003 + 1 + 1000, kCycle, kCycle + 6h}}));

    const std::string logged = log.text();
    EXPECT_NE(logged.find("operation=cycles model=gfs error=bad time 2025-06-01T06: premature end of input"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("operation=messages model=gfs error=bad time yesterday: input contains invalid characters"),
              std::string::npos)
        << logged;
    // The inventory reads a cycle's text once, so a damaged cycle is reported once.
    const auto first = logged.find("operation=inventory");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(logged.find("operation=inventory", first + 1), std::string::npos) << logged;

    // Operations that do not read times are untouched.
    auto leads = c.leads("gfs", "0p25", kCycle);
    ASSERT_TRUE(leads);
    // Leads 0, 3 and 6: the row with the damaged fetched_at counts again, because no time is read
    // from it.
    EXPECT_EQ(leads->size(), 3u);
}

TEST(Catalogue, AnIntegerOutOfRangeFailsOnlyItsOwnRow) {
    TempDir tmp;
    Catalogue c = open_in(tmp.path());
    ASSERT_TRUE(c.insert(row("gfs", kCycle, 0, "UGRD")));
    ASSERT_TRUE(c.insert(row("gdps", kCycle, 3, "UGRD")));
    RawDb raw(catalogue_path(tmp.path()));
    // One below the range of an unsigned 32-bit lead; the next row, 4294967296, is one above it. A
    // plain cast would turn them into 4294967295 and 0, which look like valid leads.
    raw.exec(insert_sql("gfs", "2025-06-01T12:00:00Z", -1, "2025-06-01T16:03:07Z"));
    raw.exec(insert_sql("gdps", "2025-06-01T12:00:00Z", 4294967296, "2025-06-01T16:03:07Z"));
    // SQLite keeps text that it cannot convert even in an INTEGER column, so the read has to check
    // the type of the stored value as well as its range.
    raw.exec(
        "INSERT INTO messages VALUES ('gfs', '0p25', '2025-06-01T12:00:00Z', 'six', 'VGRD', '10 m above ground', 'p', "
        "1, 'aws', 1, 0, '2025-06-01T16:03:07Z')");

    struct Case {
        const char* operation;
        std::function<std::size_t()> read;  // rows read, or -1 on failure
        std::size_t rows;
        const char* warning;
    };
    // A failed query is recorded and gives the largest size_t, which cannot equal an expected row
    // count.
    const auto count = [](const auto& r) -> std::size_t {
        if (!r) ADD_FAILURE() << r.error().chain();
        return r ? r->size() : std::size_t(-1);
    };
    // The gfs cycle has one good row and two damaged ones, so the inventory and the messages each
    // keep one. For gdps, lead 3 stays and the lead past the limit goes. Each case looks for one
    // of the warnings its query writes.
    const Case cases[] = {
        {"inventory", [&] { return count(c.inventory("gfs", "0p25")); }, 1,
         "operation=inventory model=gfs error=lead_h -1 is out of range (0 to 4294967295)"},
        {"messages", [&] { return count(c.messages("gfs", "0p25", kCycle)); }, 1,
         "operation=messages model=gfs error=lead_h holds no integer"},
        {"leads", [&] { return count(c.leads("gdps", "0p25", kCycle)); }, 1,
         "operation=leads model=gdps error=lead_h 4294967296 is out of range (0 to 4294967295)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.operation);
        // A new capture for each case, so that a warning from one operation cannot satisfy the
        // check of the next.
        mrv::testing_support::LogCapture log;
        EXPECT_EQ(k.read(), k.rows);
        EXPECT_NE(log.text().find(k.warning), std::string::npos) << log.text();
    }

    // The connection stays usable after a failure.
    ASSERT_TRUE(c.insert(row("gfs", kCycle, 3, "UGRD")));
    auto found = c.lookup("gfs", "0p25", kCycle, 3, "UGRD", "10 m above ground");
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found);
}

// Names that an SQLite URI would read as a query, a fragment or a scheme.
class CataloguePath : public testing::TestWithParam<std::string> {};

TEST_P(CataloguePath, IsAPlainFilePath) {
    TempDir tmp;
    const auto dir = tmp.path() / GetParam();
    {
        Catalogue c = open_in(dir);
        ASSERT_TRUE(c.insert(row("gfs", kCycle, 0, "UGRD")));
    }
    // If the name were read as a URI, mode=memory would leave no file behind, and mode=ro would
    // already have refused the insert. Opening again and finding the row shows that the same plain
    // path was used both times.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "catalogue.sqlite3"));
    Catalogue again = open_in(dir);
    auto rows = again.messages("gfs", "0p25", kCycle);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Names, CataloguePath,
                         testing::Values("data?mode=memory", "data?mode=ro", "file:data", "a#b", "x%20y",
                                         "file:data?vfs=nothing&mode=memory#f"));

// The working folder goes back to what it was when the test ends.
class InFolder {
public:
    // The old folder is saved in the initializer list, before the body changes it. The change
    // applies to the whole process and not only to this object.
    explicit InFolder(const std::filesystem::path& dir) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InFolder() { std::filesystem::current_path(before_); }

private:
    std::filesystem::path before_;
};

TEST(CataloguePath, RelativeFileSchemeNameIsAFileHere) {
    // This SQLite build reads names that begin with "file:" as URIs whatever the open flags.
    TempDir tmp;
    // Declared after tmp, so the working folder is restored before the temporary one is removed.
    InFolder here(tmp.path());
    // The second name has a folder part, "file:rel", which opening must create. ":memory:" is
    // SQLite's own name for a database without a file, and here it has to become a real one.
    for (const std::string name : {"file:cat.sqlite3?mode=memory", "file:rel/cat.sqlite3?mode=ro", ":memory:"}) {
        {
            auto c = Catalogue::open(name);
            ASSERT_TRUE(c) << c.error().chain();
            ASSERT_TRUE(c->insert(row("gfs", kCycle, 0, "UGRD")));
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(tmp.path() / name)) << name;
        auto again = Catalogue::open(name);
        ASSERT_TRUE(again);
        auto rows = again->messages("gfs", "0p25", kCycle);
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->size(), 1u) << name;
    }
}

TEST(Catalogue, AnUnwritableCatalogueOpensForReading) {
    TempDir tmp;
    const std::filesystem::path dir = tmp.path() / "data";
    {
        Catalogue c = open_in(dir);
        ASSERT_TRUE(c.insert(row("gfs", kCycle, 0, "UGRD")));
    }
    // Held as optionals so that they can be filled only after the writing Catalogue has closed.
    // Being declared after tmp, they also end before the temporary folder is removed.
    std::optional<Unwritable> file, folder;
    file.emplace(catalogue_path(dir));
    folder.emplace(dir);
    if (!file->ok() || !folder->ok()) GTEST_SKIP() << "this file system cannot make a file unwritable";

    mrv::testing_support::LogCapture log;
    auto c = Catalogue::open(catalogue_path(dir));
    ASSERT_TRUE(c) << c.error().chain();
    // Falling back to reading is not an error for the caller; the log line is the sign of it at
    // opening.
    EXPECT_NE(log.text().find("cannot be written: it is opened for reading only"), std::string::npos) << log.text();
    auto messages = c->messages("gfs", "0p25", kCycle);
    ASSERT_TRUE(messages) << messages.error().chain();
    EXPECT_EQ(*messages, std::vector<MessageRow>{row("gfs", kCycle, 0, "UGRD")});
    auto summary = c->summary();
    ASSERT_TRUE(summary) << summary.error().chain();
    EXPECT_EQ(summary->size(), 1u);
    // What would change the file is refused, naming why.
    auto insert = c->insert(row("gfs", kCycle, 3, "UGRD"));
    ASSERT_FALSE(insert);
    // This is SQLite's own wording for a write to a read-only database, passed on without a
    // prefix.
    EXPECT_EQ(insert.error().chain(), "attempt to write a readonly database");
    auto remove = c->remove(row("gfs", kCycle, 0, "UGRD"));
    ASSERT_FALSE(remove);
    EXPECT_EQ(remove.error().chain(), "attempt to write a readonly database");
}

TEST(Catalogue, OpenFailures) {
    TempDir tmp;
    // The parent folder cannot be made: a file is in the way.
    std::ofstream(tmp.path() / "plain") << "x";
    auto blocked = Catalogue::open(tmp.path() / "plain" / "sub" / "catalogue.sqlite3");
    ASSERT_FALSE(blocked);
    // The error names the folder that was to be made, not the catalogue file inside it.
    EXPECT_EQ(blocked.error().message(), "creating " + (tmp.path() / "plain" / "sub").string());

    // A file that is not an SQLite database fails at the first statement, with SQLite's message
    // after the file's name.
    std::ofstream(tmp.path() / "catalogue.sqlite3") << std::string(4096, 'x');
    auto not_db = Catalogue::open(catalogue_path(tmp.path()));
    ASSERT_FALSE(not_db);
    EXPECT_EQ(not_db.error().chain(),
              "opening catalogue " + catalogue_path(tmp.path()).string() + ": file is not a database");

    // A name with a NUL or bytes that are not UTF-8 is refused before SQLite sees it.
    const std::filesystem::path nul = tmp.path() / std::string("cat\0x.sqlite3", 13);
    auto with_nul = Catalogue::open(nul);
    ASSERT_FALSE(with_nul);
    EXPECT_EQ(with_nul.error().chain(), "opening catalogue " + nul.string() + ": the path holds a NUL character");
    // A C interface would stop at the NUL and open "cat", so the absence of that file shows that
    // the name was refused first.
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "cat"));

    // The byte e9 on its own is not a complete UTF-8 sequence, though a Linux file system would
    // accept it in a name.
    const std::filesystem::path latin1 = tmp.path() / "donn\xe9" / "catalogue.sqlite3";
    auto not_utf8 = Catalogue::open(latin1);
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().chain(), "opening catalogue " + latin1.string() + ": the path is not valid UTF-8");

    // A folder where the file should be.
    std::filesystem::create_directories(tmp.path() / "d" / "catalogue.sqlite3");
    auto folder = Catalogue::open(catalogue_path(tmp.path() / "d"));
    ASSERT_FALSE(folder);
    EXPECT_TRUE(folder.error().message().starts_with("opening catalogue ")) << folder.error().chain();
}

TEST(Catalogue, ConnectionsOnOneFileSeeEachOthersRows) {
    TempDir tmp;
    Catalogue writer = open_in(tmp.path());
    // Both connections stay open throughout. Each sees the other's change as soon as the call
    // returns, without being reopened, and either one may write: the reader removes the row and
    // the writer finds it gone.
    Catalogue reader = open_in(tmp.path());
    ASSERT_TRUE(writer.insert(row("gfs", kCycle, 0, "UGRD")));
    auto seen = reader.lookup("gfs", "0p25", kCycle, 0, "UGRD", "10 m above ground");
    ASSERT_TRUE(seen);
    EXPECT_TRUE(*seen);
    ASSERT_TRUE(reader.remove(row("gfs", kCycle, 0, "UGRD")));
    auto gone = writer.leads("gfs", "0p25", kCycle);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->empty());
}

}  // namespace
}  // namespace mrv::fetch
