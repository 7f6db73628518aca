#pragma once
// A query string read into one endpoint's record: each key of the record with its text, or
// none. Keys match exactly, keys the record lacks are ignored, and a key of the record given
// twice makes the whole query unreadable.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/api_error.hpp"

namespace mrv::api {

// The decoded pairs of a query string, in order (a key without "=" has the empty text).
using QueryPairs = std::vector<std::pair<std::string, std::string>>;

class QueryRecord {
public:
    QueryRecord(std::span<const std::string_view> keys, std::vector<std::optional<std::string>> values)
        : keys_(keys), values_(std::move(values)) {}

    // The text of a key of the record; none when not given.
    [[nodiscard]] std::optional<std::string_view> get(std::string_view key) const;

private:
    std::span<const std::string_view> keys_;
    std::vector<std::optional<std::string>> values_;
};

// Refuses a repeated key with 400 "Failed to deserialize query string: duplicate field `key`".
ApiResult<QueryRecord> read_query_record(const QueryPairs& pairs, std::span<const std::string_view> keys);

}  // namespace mrv::api
