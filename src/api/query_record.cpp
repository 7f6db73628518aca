/*
 * Matches query pairs to a fixed list of keys by position: the value at an index belongs to the
 * key at that index. The record holds only a span of the keys, so the array behind it must outlive
 * the record.
 */
#include "api/query_record.hpp"

#include <algorithm>

namespace mrv::api {

std::optional<std::string_view> QueryRecord::get(std::string_view key) const {
    const auto it = std::find(keys_.begin(), keys_.end(), key);
    if (it == keys_.end()) return std::nullopt;
    const auto& value = values_[static_cast<std::size_t>(it - keys_.begin())];
    if (!value) return std::nullopt;
    return std::string_view(*value);
}

ApiResult<QueryRecord> read_query_record(const QueryPairs& pairs, std::span<const std::string_view> keys) {
    std::vector<std::optional<std::string>> values(keys.size());
    for (const auto& [key, value] : pairs) {
        const auto it = std::find(keys.begin(), keys.end(), key);
        if (it == keys.end()) continue;
        auto& slot = values[static_cast<std::size_t>(it - keys.begin())];
        // An empty text fills the slot too, so `a=&a=1` is refused as a duplicate.
        if (slot) {
            return std::unexpected(bad_request("Failed to deserialize query string: duplicate field `" + key + "`"));
        }
        slot = value;
    }
    return QueryRecord(keys, std::move(values));
}

}  // namespace mrv::api
