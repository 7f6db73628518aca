#pragma once
// Owning handles over SQLite's C interface: a connection and a prepared statement. Failures
// come back as SQLite's own error message.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace mrv::fetch {

class SqliteDb {
public:
    // Opens `filename` with the given sqlite3_open_v2 flags. The name is taken as it is: the
    // caller decides whether it could be read as a URI.
    static Result<SqliteDb> open(const std::string& filename, int flags);

    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    ~SqliteDb();

    // Runs a batch of statements that return no rows.
    Result<void> exec(const char* sql);
    Result<void> busy_timeout(int milliseconds);

    // The connection's latest error as an error value.
    [[nodiscard]] Error error() const;
    [[nodiscard]] sqlite3* get() const { return db_; }

private:
    explicit SqliteDb(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

class SqliteStatement {
public:
    static Result<SqliteStatement> prepare(SqliteDb& db, std::string_view sql);

    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Parameters are numbered from 1, as ?1, ?2, ... in the statement.
    Result<void> bind(int index, std::string_view text);
    Result<void> bind(int index, std::int64_t value);

    // Binds the values to ?1, ?2, ... in order.
    template <class... Values>
    Result<void> bind_all(const Values&... values) {
        int index = 0;
        Result<void> result;
        ((result = result ? bind(++index, values) : result), ...);
        return result;
    }

    // True while a row is ready to read, false once the statement is done.
    Result<bool> step();

    [[nodiscard]] bool column_is_integer(int column) const;
    [[nodiscard]] std::int64_t column_int64(int column) const;
    // The text of a column; empty for NULL. Valid until the next step.
    [[nodiscard]] std::string_view column_text(int column) const;

private:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace mrv::fetch
