#pragma once
// The catalogue of stored GRIB messages: one SQLite file, "catalogue.sqlite3" in the data
// directory, one row per message keyed by model, product, cycle, lead, variable and level.
// A Catalogue is one connection, used by one thread at a time; every call prepares, runs and
// finalises its own statement and hands back owned values.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "fetch/cycle.hpp"
#include "fetch/sqlite_handle.hpp"

namespace mrv::fetch {

struct MessageRow {
    std::string model;
    std::string product;
    Cycle cycle;
    std::uint32_t lead_h = 0;
    std::string variable;  // the GRIB name of the message's variable, whatever the model
    std::string level;
    std::string path;  // relative to the data directory, parts joined by "/"
    std::uint64_t bytes = 0;
    std::string source;  // the mirror that served the message
    std::uint32_t msg_num = 0;
    std::uint64_t offset = 0;
    std::chrono::sys_seconds fetched_at;

    friend bool operator==(const MessageRow&, const MessageRow&) = default;
};

struct ModelSummary {
    std::string model;
    std::uint32_t cycles = 0;
    std::uint64_t bytes = 0;
    std::chrono::sys_seconds oldest;
    std::chrono::sys_seconds newest;

    friend bool operator==(const ModelSummary&, const ModelSummary&) = default;
};

struct LeadVariables {
    std::uint32_t lead_h = 0;
    std::vector<std::string> variables;  // ascending

    friend bool operator==(const LeadVariables&, const LeadVariables&) = default;
};

struct CataloguedMessage {
    Cycle cycle;
    std::uint32_t lead_h = 0;
    std::string variable;
    std::string level;

    friend bool operator==(const CataloguedMessage&, const CataloguedMessage&) = default;
};

// The data directory joined with "catalogue.sqlite3".
std::filesystem::path catalogue_path(const std::filesystem::path& data_dir);

// A row whose stored time or integer no longer reads is left out of the lists below (and
// logged as a warning, target mrv_fetch::catalogue, with "bad time {text}" or "lead_h -1 is out
// of range ..." as its error) so that one damaged row cannot stop every later read of its
// model; the other rows read as usual. The summary leaves out the damaged cycle alone.
class Catalogue {
public:
    // Opens (creating when missing) the catalogue file and its parent folders. The path is a
    // plain file path, never read as an SQLite URI. A file that cannot be written opens for
    // reading only: every insert and remove then fails with SQLite's "attempt to write a
    // readonly database".
    static Result<Catalogue> open(const std::filesystem::path& path);

    // The rows of one cycle, by lead, then offset, then variable.
    Result<std::vector<MessageRow>> messages(std::string_view model, std::string_view product, Cycle cycle);

    // One entry per model present, by model.
    Result<std::vector<ModelSummary>> summary();

    // The stored path (relative to the data directory) and size of one message, or none.
    Result<std::optional<std::pair<std::string, std::uint64_t>>> lookup(std::string_view model,
                                                                        std::string_view product, Cycle cycle,
                                                                        std::uint32_t lead_h, std::string_view variable,
                                                                        std::string_view level);

    // Deletes the row with the key of `row`; a row that is not there is no error.
    Result<void> remove(const MessageRow& row);

    // Inserts the row, replacing a row of the same key whole.
    Result<void> insert(const MessageRow& row);

    // The catalogued leads of one cycle, ascending, each with its variables ascending.
    Result<std::vector<LeadVariables>> leads(std::string_view model, std::string_view product, Cycle cycle);

    // The distinct cycles of a model's product, oldest first.
    Result<std::vector<Cycle>> cycles(std::string_view model, std::string_view product);

    // Every message of a model's product, by cycle, then lead, then variable.
    Result<std::vector<CataloguedMessage>> inventory(std::string_view model, std::string_view product);

private:
    explicit Catalogue(SqliteDb db) : db_(std::move(db)) {}
    static Catalogue opened_for_reading(SqliteDb db, const std::filesystem::path& path);
    SqliteDb db_;
};

}  // namespace mrv::fetch
