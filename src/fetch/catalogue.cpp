/*
 * Keeps a SQLite table with one row per archived message and answers queries by model, product and
 * cycle. Opening tries a writable connection first, then a read-only one, then the file as an
 * unchanging one. After that the methods share one pattern: prepare a statement, bind its
 * parameters in order, step through the rows. A database error ends the call, while a row whose
 * time or number does not read is logged and skipped, so one damaged row does not hide the others.
 * The column numbers in the methods must match the order in the query texts.
 */
#include "fetch/catalogue.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <limits>
#include <optional>
#include <system_error>

#include <sqlite3.h>

#include "base/log.hpp"
#include "base/time_forms.hpp"
#include "base/utf8.hpp"

namespace mrv::fetch {
namespace {

// With a write-ahead log, readers can go on while another connection writes. NORMAL syncs less
// often than FULL: a power cut may lose the latest commits but does not corrupt the database.
constexpr const char* kPragmas = "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;";

// The primary key is the identity of a message: lookup and remove name all six columns, and insert
// replaces on them. An existing table is left as it is, so a changed column list here does not
// reach older databases.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS messages (
    model      TEXT    NOT NULL,
    product    TEXT    NOT NULL,
    cycle      TEXT    NOT NULL,
    lead_h     INTEGER NOT NULL,
    variable   TEXT    NOT NULL,
    level      TEXT    NOT NULL,
    path       TEXT    NOT NULL,
    bytes      INTEGER NOT NULL,
    source     TEXT    NOT NULL,
    msg_num    INTEGER NOT NULL,
    offset     INTEGER NOT NULL,
    fetched_at TEXT    NOT NULL,
    PRIMARY KEY (model, product, cycle, lead_h, variable, level)
);
CREATE INDEX IF NOT EXISTS messages_by_cycle ON messages (model, product, cycle, lead_h);
)";

// messages() reads these columns by position, 0 for model up to 11 for fetched_at, so a column
// added in the middle shifts its indexes.
constexpr std::string_view kMessages =
    "SELECT model, product, cycle, lead_h, variable, level, path, bytes, source, msg_num, offset, fetched_at\n"
    "             FROM messages WHERE model=?1 AND product=?2 AND cycle=?3 ORDER BY lead_h, offset, variable";
// One row per model and cycle text: a damaged text is left out alone, not with its model.
constexpr std::string_view kSummary =
    "SELECT model, cycle, SUM(bytes) FROM messages GROUP BY model, cycle ORDER BY model, cycle";
constexpr std::string_view kLookup =
    "SELECT path, bytes FROM messages WHERE model=?1 AND product=?2 AND cycle=?3 AND lead_h=?4 AND variable=?5 "
    "AND level=?6";
constexpr std::string_view kRemove =
    "DELETE FROM messages WHERE model=?1 AND product=?2 AND cycle=?3 AND lead_h=?4 AND variable=?5 AND level=?6";
constexpr std::string_view kInsert =
    "INSERT OR REPLACE INTO messages (model, product, cycle, lead_h, variable, level, path, bytes, source, "
    "msg_num, offset, fetched_at)\n"
    "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
// The order by lead puts a lead's variables next to each other, which leads() needs for its
// grouping.
constexpr std::string_view kLeads =
    "SELECT lead_h, variable FROM messages WHERE model=?1 AND product=?2 AND cycle=?3 ORDER BY lead_h, variable";
constexpr std::string_view kCycles = "SELECT DISTINCT cycle FROM messages WHERE model=?1 AND product=?2 ORDER BY cycle";
// inventory() relies on equal cycle texts being neighbours here.
constexpr std::string_view kInventory =
    "SELECT cycle, lead_h, variable, level FROM messages WHERE model=?1 AND product=?2 ORDER BY cycle, lead_h, "
    "variable";

// 64-bit sizes and offsets keep their bits in SQLite's signed integers, both ways.
std::int64_t to_stored(std::uint64_t v) { return std::bit_cast<std::int64_t>(v); }
// A stored -1 comes back as 18446744073709551615, so values above the signed range survive the
// round trip.
std::uint64_t from_stored(std::int64_t v) { return std::bit_cast<std::uint64_t>(v); }

// The type is checked first because SQLite lets an INTEGER column hold text and would convert that
// to a number, often 0, without complaint. 4294967295 still passes; -1 and 4294967296 are refused.
Result<std::uint32_t> read_u32(const SqliteStatement& st, int column, std::string_view name) {
    if (!st.column_is_integer(column)) return fail("{} holds no integer", name);
    const std::int64_t v = st.column_int64(column);
    if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) {
        return fail("{} {} is out of range (0 to {})", name, v, std::numeric_limits<std::uint32_t>::max());
    }
    return static_cast<std::uint32_t>(v);
}

// Stored times are written by this program in whole seconds: a leap second there is damage.
Result<std::chrono::sys_seconds> read_time(std::string_view text) {
    auto t = parse_rfc3339_seconds(text, LeapSecond::refuse);
    if (!t) return std::unexpected(t.error().context(fmt::format("bad time {}", text)));
    return t;
}

// One damaged row is reported and left out; the caller goes on with the next.
void skip_row(std::string_view operation, std::string_view model, const Error& error) {
    logger("mrv_fetch::catalogue")
        ->warn("skipped a catalogue row that does not read operation={} model={} error={}", operation, model,
               error.chain());
}

Result<SqliteStatement> prepare(SqliteDb& db, std::string_view sql) { return SqliteStatement::prepare(db, sql); }

// SQLite reads a name beginning with "file:" as a URI whenever its build enables URIs (Debian's
// does), whatever the open flags; a relative path is therefore anchored with "./", which SQLite
// never reads as a URI. An absolute path cannot begin with "file:".
std::string sqlite_file_name(const std::filesystem::path& path) {
    if (path.is_absolute()) return path.string();
    return "./" + path.string();
}

// A NUL would end the name early in SQLite's C interface and open another file, and SQLite expects
// its file names in UTF-8.
Result<void> check_path_text(const std::filesystem::path& path) {
    const std::string text = path.string();
    if (text.find('\0') != std::string::npos) return fail("the path holds a NUL character");
    if (!is_utf8(text)) return fail("the path is not valid UTF-8");
    return {};
}

// SQLite may put off reading the file until the first statement, so a successful open proves
// little. An empty table passes; a missing table or an unreadable file fails.
Result<void> check_readable(SqliteDb& db) { return db.exec("SELECT 1 FROM messages LIMIT 1"); }

// A URI naming the file, with SQLite told that nothing changes it: no locks, no journal.
std::string immutable_uri(const std::filesystem::path& path) {
    // Made absolute so that the URI holds a full path after "file:".
    const std::string text = std::filesystem::absolute(path).string();
    std::string uri = "file:";
    for (const char c : text) {
        // isalnum is undefined for negative values, which a plain char can have for bytes above
        // 127.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += c;
        } else {
            // A space becomes %20 and "?" becomes %3F; a bare "?" would start the URI's parameters
            // and cut the file name short.
            uri += fmt::format("%{:02X}", unsigned{u});
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

std::filesystem::path catalogue_path(const std::filesystem::path& data_dir) { return data_dir / "catalogue.sqlite3"; }

Catalogue Catalogue::opened_for_reading(SqliteDb db, const std::filesystem::path& path) {
    logger("mrv_fetch::catalogue")
        ->warn("the catalogue {} cannot be written: it is opened for reading only", path.string());
    (void)db.busy_timeout(5000);  // a failure here only means no waiting on a writer's lock
    return Catalogue(std::move(db));
}

// Missing parent folders are created before the database is opened. Each failure carries the path
// in its context, and the read-only routes are taken only when the file cannot be opened for
// writing.
Result<Catalogue> Catalogue::open(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty()) {
        const std::string parent_text = parent.string();
        // Tested before the folders are made, because the system call would stop at the NUL and
        // create a shorter path.
        if (parent_text.find('\0') != std::string::npos) {
            return fail(Error("the path holds a NUL character").context("creating " + parent_text));
        }
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return fail(Error(ec.message()).context("creating " + parent_text));
    }
    const std::string opening = "opening catalogue " + path.string();
    if (auto ok = check_path_text(path); !ok) return fail(ok.error().context(opening));

    // Read-write, created when missing, no URI names, one thread at a time per connection.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    auto db = SqliteDb::open(sqlite_file_name(path), flags);
    // Holds the error of the ordinary open, which is the one reported if the last attempt fails as
    // well.
    Error why;
    if (!db) {
        why = db.error().context(opening);
    } else if (sqlite3_db_readonly(db->get(), "main") != 1) {
        if (auto ok = db->busy_timeout(5000); !ok) return fail(ok.error().context(opening));
        if (auto ok = db->exec(kPragmas); !ok) return fail(ok.error().context(opening));
        if (auto ok = db->exec(kSchema); !ok) return fail(ok.error().context(opening));
        return Catalogue(std::move(*db));
    } else if (auto ok = check_readable(*db); ok) {
        return opened_for_reading(std::move(*db), path);
    } else {
        why = ok.error().context(opening);
    }
    // A file that cannot be written nor read as it is (a WAL file on a read-only medium, whose
    // shared-memory file cannot be made) is read as an unchanging file.
    std::error_code ec;
    // The last attempt needs an existing file; a missing one or a folder goes straight to the
    // error.
    if (std::filesystem::is_regular_file(path, ec)) {
        // Without the URI flag the whole text, "?immutable=1" included, could be taken for a plain
        // file name.
        auto fixed = SqliteDb::open(immutable_uri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
        if (fixed && check_readable(*fixed)) return opened_for_reading(std::move(*fixed), path);
    }
    return fail(std::move(why));
}

// The cycle is matched as text, so a row is found only when its stored form equals what rfc3339
// gives. An unknown cycle yields an empty list, not an error.
Result<std::vector<MessageRow>> Catalogue::messages(std::string_view model, std::string_view product, Cycle cycle) {
    auto st = prepare(db_, kMessages);
    if (!st) return fail(st.error());
    if (auto ok = st->bind_all(model, product, rfc3339(cycle)); !ok) return fail(ok.error());
    std::vector<MessageRow> rows;
    while (true) {
        auto more = st->step();
        if (!more) return fail(more.error());
        if (!*more) break;
        MessageRow row;
        // The four fields that can fail are read before any is stored, so a row is returned
        // complete or not at all.
        auto lead = read_u32(*st, 3, "lead_h");
        if (!lead) {
            skip_row("messages", model, lead.error());
            continue;
        }
        auto msg_num = read_u32(*st, 9, "msg_num");
        if (!msg_num) {
            skip_row("messages", model, msg_num.error());
            continue;
        }
        auto row_cycle = read_time(st->column_text(2));
        if (!row_cycle) {
            skip_row("messages", model, row_cycle.error());
            continue;
        }
        auto fetched_at = read_time(st->column_text(11));
        if (!fetched_at) {
            skip_row("messages", model, fetched_at.error());
            continue;
        }
        row.model = st->column_text(0);
        row.product = st->column_text(1);
        row.cycle = *row_cycle;
        row.lead_h = *lead;
        row.variable = st->column_text(4);
        row.level = st->column_text(5);
        row.path = st->column_text(6);
        row.bytes = from_stored(st->column_int64(7));
        row.source = st->column_text(8);
        row.msg_num = *msg_num;
        row.offset = from_stored(st->column_int64(10));
        row.fetched_at = *fetched_at;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Adds up the rows of one model until the next model's name appears. With a/00Z of 10 bytes, a/06Z
// of 20 and b/00Z of 5, the third row closes a with 2 cycles and 30 bytes, and the end of the rows
// closes b.
Result<std::vector<ModelSummary>> Catalogue::summary() {
    auto st = prepare(db_, kSummary);
    if (!st) return fail(st.error());
    std::vector<ModelSummary> out;
    std::string model;
    std::optional<ModelSummary> current;  // the model being summed, once one of its cycles reads
    auto close_model = [&] {
        if (current) out.push_back(std::move(*current));
        current.reset();
    };
    while (true) {
        auto more = st->step();
        if (!more) return fail(more.error());
        if (!*more) break;
        if (st->column_text(0) != model) {
            // Nothing is added for a model none of whose cycles read, since current is then still
            // empty.
            close_model();
            model = st->column_text(0);
        }
        auto cycle = read_time(st->column_text(1));
        if (!cycle) {
            skip_row("summary", model, cycle.error());
            continue;
        }
        if (!current)
            current = ModelSummary{.model = model, .cycles = 0, .bytes = 0, .oldest = *cycle, .newest = *cycle};
        // The query groups by model and cycle without the product, so a cycle held for two
        // products counts once while its bytes cover both.
        current->cycles += 1;
        current->bytes += from_stored(st->column_int64(2));
        current->oldest = std::min(current->oldest, *cycle);
        current->newest = std::max(current->newest, *cycle);
    }
    // The last model has no following row to close it.
    close_model();
    return out;
}

// Tells three outcomes apart: a failed query is an error, a missing message is an empty optional,
// and a found one gives its path and size.
Result<std::optional<std::pair<std::string, std::uint64_t>>> Catalogue::lookup(std::string_view model,
                                                                               std::string_view product, Cycle cycle,
                                                                               std::uint32_t lead_h,
                                                                               std::string_view variable,
                                                                               std::string_view level) {
    auto st = prepare(db_, kLookup);
    if (!st) return fail(st.error());
    if (auto ok = st->bind_all(model, product, rfc3339(cycle), std::int64_t{lead_h}, variable, level); !ok) {
        return fail(ok.error());
    }
    // One step is enough, as the full primary key matches at most one row.
    auto found = st->step();
    if (!found) return fail(found.error());
    if (!*found) return std::nullopt;
    return std::make_pair(std::string(st->column_text(0)), from_stored(st->column_int64(1)));
}

// Only the row's key fields are used. Deleting a row that is not there succeeds, and the message's
// file is not touched.
Result<void> Catalogue::remove(const MessageRow& row) {
    auto st = prepare(db_, kRemove);
    if (!st) return fail(st.error());
    if (auto ok =
            st->bind_all(row.model, row.product, rfc3339(row.cycle), std::int64_t{row.lead_h}, row.variable, row.level);
        !ok) {
        return fail(ok.error());
    }
    if (auto done = st->step(); !done) return fail(done.error());
    return {};
}

// A second insert with the same key replaces the whole row, path and size included, so fetching a
// message again leaves one row.
Result<void> Catalogue::insert(const MessageRow& row) {
    auto st = prepare(db_, kInsert);
    if (!st) return fail(st.error());
    // The values stand in the order of ?1 to ?12 in kInsert.
    if (auto ok = st->bind_all(row.model, row.product, rfc3339(row.cycle), std::int64_t{row.lead_h}, row.variable,
                               row.level, row.path, to_stored(row.bytes), row.source, std::int64_t{row.msg_num},
                               to_stored(row.offset), rfc3339(row.fetched_at));
        !ok) {
        return fail(ok.error());
    }
    // The statement runs only when stepped; binding alone changes nothing.
    if (auto done = st->step(); !done) return fail(done.error());
    return {};
}

Result<std::vector<LeadVariables>> Catalogue::leads(std::string_view model, std::string_view product, Cycle cycle) {
    auto st = prepare(db_, kLeads);
    if (!st) return fail(st.error());
    if (auto ok = st->bind_all(model, product, rfc3339(cycle)); !ok) return fail(ok.error());
    std::vector<LeadVariables> out;
    while (true) {
        auto more = st->step();
        if (!more) return fail(more.error());
        if (!*more) break;
        auto lead = read_u32(*st, 0, "lead_h");
        if (!lead) {
            skip_row("leads", model, lead.error());
            continue;
        }
        std::string variable(st->column_text(1));
        // Rows 3/UGRD, 3/VGRD, 6/UGRD become lead 3 with two variables and lead 6 with one. A
        // variable stored at two levels is listed twice, since the query does not merge them.
        if (!out.empty() && out.back().lead_h == *lead) {
            out.back().variables.push_back(std::move(variable));
        } else {
            out.push_back({*lead, {std::move(variable)}});
        }
    }
    return out;
}

// The order is that of the stored texts, and a text that does not read is left out.
Result<std::vector<Cycle>> Catalogue::cycles(std::string_view model, std::string_view product) {
    auto st = prepare(db_, kCycles);
    if (!st) return fail(st.error());
    if (auto ok = st->bind_all(model, product); !ok) return fail(ok.error());
    std::vector<Cycle> out;
    while (true) {
        auto more = st->step();
        if (!more) return fail(more.error());
        if (!*more) break;
        auto cycle = read_time(st->column_text(0));
        if (!cycle) {
            skip_row("cycles", model, cycle.error());
            continue;
        }
        out.push_back(*cycle);
    }
    return out;
}

Result<std::vector<CataloguedMessage>> Catalogue::inventory(std::string_view model, std::string_view product) {
    auto st = prepare(db_, kInventory);
    if (!st) return fail(st.error());
    if (auto ok = st->bind_all(model, product); !ok) return fail(ok.error());
    std::vector<CataloguedMessage> out;
    // Rows come by cycle, so a cycle's text is read once per run of equal texts (and a damaged
    // one is reported once, however many messages it has).
    std::string last_text;
    // A placeholder that no caller sees: the first row replaces it.
    Result<std::chrono::sys_seconds> last_cycle = fail("no row read yet");
    bool first = true;
    while (true) {
        auto more = st->step();
        if (!more) return fail(more.error());
        if (!*more) break;
        const std::string_view text = st->column_text(0);
        // The flag is needed because a first row with an empty text would equal the empty
        // last_text and be dropped without a warning.
        if (first || text != last_text) {
            first = false;
            // A copy, because SQLite's column text lasts only until the next step.
            last_text = text;
            last_cycle = read_time(text);
            if (!last_cycle) skip_row("inventory", model, last_cycle.error());
        }
        // Drops the remaining messages of a cycle whose text did not read, without logging again.
        if (!last_cycle) continue;
        auto lead = read_u32(*st, 1, "lead_h");
        if (!lead) {
            skip_row("inventory", model, lead.error());
            continue;
        }
        out.push_back({*last_cycle, *lead, std::string(st->column_text(2)), std::string(st->column_text(3))});
    }
    return out;
}

}  // namespace mrv::fetch
