#pragma once
// Message inventories: where each message of a multi-message GRIB2 file starts, read from the
// NOAA text ".idx" or the ECMWF JSON-lines ".index" published beside the file, and the byte
// range of one wanted message.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "fetch/file_key.hpp"

namespace mrv::fetch {

struct IdxEntry {
    std::uint32_t msg_num = 0;
    std::uint64_t offset = 0;
    std::string date;  // the third field without "d="
    std::string variable;  // GRIB short name
    std::string level;
    std::string forecast;  // "9 hour fcst", "0-9 hour acc fcst", "anl"

    friend bool operator==(const IdxEntry&, const IdxEntry&) = default;
};

struct IndexEntry {
    std::string param;
    std::string levtype;
    std::string step;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // never 0

    friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

// A parsed inventory, never empty, in file order.
using Inventory = std::variant<std::vector<IdxEntry>, std::vector<IndexEntry>>;

struct MessageRange {
    std::uint64_t first = 0;
    std::optional<std::uint64_t> last;  // included; none: to the end of the file
    std::uint32_t msg_num = 0;

    friend bool operator==(const MessageRange&, const MessageRange&) = default;
};

// The inventory's path relative to a mirror base; none for a model with a file per field.
std::optional<std::string> inventory_url(const FileKey& key);
// The inventory's file name (the path's last part), under which the archive keeps it.
std::optional<std::string> inventory_file_name(const FileKey& key);

Result<std::vector<IdxEntry>> parse_idx(std::string_view text);
Result<std::vector<IndexEntry>> parse_index(std::string_view text);

// The position of the message of a name and level at a lead: the lead's own forecast text
// first, then its accumulation from 0, then any entry of that name and level.
std::optional<std::size_t> find_idx_message(const std::vector<IdxEntry>& entries, std::string_view name,
                                            std::string_view level, std::uint32_t lead);

// Where the message of a variable key lies in the file of the key.
Result<MessageRange> locate_message(const Inventory& inventory, const FileKey& key, std::string_view variable);

// "bytes=first-last", or "bytes=first-" for a message that runs to the end of the file.
std::string range_header(const MessageRange& range);

}  // namespace mrv::fetch
