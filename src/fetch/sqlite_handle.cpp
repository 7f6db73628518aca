/*
 * Ties the lifetime of a SQLite connection and its prepared statements to C++ objects and turns
 * SQLite return codes into Result values. A connection is opened first, then statements are
 * prepared on it, bound, stepped, and read column by column while a row is current. Moving a
 * handle leaves null behind, which SQLite's close and finalize calls accept, so each resource is
 * released once.
 */
#include "fetch/sqlite_handle.hpp"

#include <utility>

#include <sqlite3.h>

namespace mrv::fetch {
namespace {

// A null connection has no message of its own; SQLite gives one back only when it could not
// allocate the handle, hence the out-of-memory text.
Error db_error(sqlite3* db) { return Error(db ? sqlite3_errmsg(db) : sqlite3_errstr(SQLITE_NOMEM)); }

}  // namespace

Result<SqliteDb> SqliteDb::open(const std::string& filename, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(filename.c_str(), &raw, flags, nullptr);
    SqliteDb db(raw);  // closes the handle that SQLite gives back even on failure
    // The message is read from the connection while `db` still holds it open; `db` closes it only
    // after the return value is built.
    if (rc != SQLITE_OK) return std::unexpected(raw ? db_error(raw) : Error(sqlite3_errstr(rc)));
    return db;
}

SqliteDb::SqliteDb(SqliteDb&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

// If statements are still open, sqlite3_close_v2 defers freeing the connection until the last of
// them is finalized, so the two kinds of handle may go in either order.
SqliteDb::~SqliteDb() { sqlite3_close_v2(db_); }

Result<void> SqliteDb::exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return {};
    Error e(message ? message : sqlite3_errstr(rc));
    // SQLite allocated the message, so sqlite3_free must release it, and only after the error has
    // been built from it.
    sqlite3_free(message);
    return std::unexpected(std::move(e));
}

Result<void> SqliteDb::busy_timeout(int milliseconds) {
    if (sqlite3_busy_timeout(db_, milliseconds) != SQLITE_OK) return std::unexpected(error());
    return {};
}

Error SqliteDb::error() const { return db_error(db_); }

Result<SqliteStatement> SqliteStatement::prepare(SqliteDb& db, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed, so `sql` needs no terminating zero. With no tail pointer requested,
    // only the first statement in the text is compiled.
    const int rc = sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::unexpected(db.error());
    }
    // The statement keeps the raw connection rather than the SqliteDb, so moving the SqliteDb does
    // not disturb it.
    return SqliteStatement(db.get(), stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

Result<void> SqliteStatement::bind(int index, std::string_view text) {
    // SQLite copies the text, so the caller's buffer may go away before the statement runs.
    const int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) return std::unexpected(db_error(db_));
    return {};
}

Result<void> SqliteStatement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return std::unexpected(db_error(db_));
    return {};
}

Result<bool> SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return std::unexpected(db_error(db_));
}

bool SqliteStatement::column_is_integer(int column) const {
    // Ask this before reading the column as another type: a conversion by SQLite can leave the
    // reported type undefined.
    return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER;
}

std::int64_t SqliteStatement::column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view SqliteStatement::column_text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!text) return {};
    // The byte count is asked for after the text, because fetching the text may convert the value
    // and change its length. Using the count also keeps embedded zero bytes.
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

}  // namespace mrv::fetch
