#pragma once
// The decoded display fields of the map, shared by all requests, the most recently used kept up
// to a limit; and the one place where a field's missing messages are asked of the on-demand
// fetches.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/named_lock.hpp"
#include "fetch/cycle.hpp"
#include "fetch/model.hpp"
#include "fetch/shared_catalogue.hpp"
#include "fields/display_field.hpp"
#include "fields/field_kind.hpp"
#include "fields/pressure_centre.hpp"
#include "wind/run.hpp"

namespace mrv::fields {

inline constexpr std::size_t kFieldCacheFields = 32;
inline constexpr std::size_t kFieldCacheCentres = 256;

struct FieldKey {
    std::string model;  // the run's own id, byte for byte
    fetch::Cycle cycle;
    std::uint32_t lead = 0;  // hours
    FieldKind kind = FieldKind::clouds;
    friend bool operator==(const FieldKey&, const FieldKey&) = default;
};

using CachedFields = std::vector<std::pair<FieldKey, SharedField>>;

// The value of `key` in a list kept least recently used first, moved to the back as the most
// recent; null when the list lacks it.
template <class Key, class Value>
Value take_recent(std::vector<std::pair<Key, Value>>& list, const Key& key) {
    const auto hit = std::ranges::find(list, key, &std::pair<Key, Value>::first);
    if (hit == list.end()) return nullptr;
    auto entry = std::move(*hit);
    list.erase(hit);
    list.push_back(std::move(entry));
    return list.back().second;
}

// Puts the value at the back of such a list in place of any earlier one of its key, then drops
// the least recently used beyond `limit`.
template <class Key, class Value>
void put_recent(std::vector<std::pair<Key, Value>>& list, Key key, Value value, std::size_t limit) {
    std::erase_if(list, [&](const auto& entry) { return entry.first == key; });
    list.emplace_back(std::move(key), std::move(value));
    if (list.size() > limit) list.erase(list.begin(), list.begin() + std::ptrdiff_t(list.size() - limit));
}

struct FieldCache {
    std::size_t field_limit = kFieldCacheFields;
    std::size_t centre_limit = kFieldCacheCentres;
    CachedFields fields;  // least recently used first
    CachedCentres centres;  // least recently used first
};

// Waits for the on-demand fetches of a model's cycle at the given leads; an error when the wait
// failed (the fetches stopped, timed out or failed).
using OnDemandWait =
    std::function<Result<void>(const fetch::Model& model, fetch::Cycle cycle, std::span<const std::uint32_t> leads)>;

// What field access borrows of the API state for one call.
struct FieldContext {
    const std::filesystem::path& data_dir;
    fetch::SharedCatalogue& catalogue;  // "catalogue lock"
    const NamedMutex& fields_lock;
    FieldCache& cache;  // behind fields_lock
    OnDemandWait on_demand;  // empty: display fields are not fetched on demand
};

// The field of the kind at the run's lead index, from the cache or made and cached; null when it
// cannot be made now (no source, messages not downloaded, no pressure in the run), which is
// never cached.
Result<SharedField> cached_field(const FieldContext& context, const wind::Run& run, std::size_t lead_index,
                                 FieldKind kind);

using PeekedFields = std::map<std::pair<std::size_t, FieldKind>, SharedField>;

// Puts the cached field of the run's lead index and kind into `out`, when the list holds it;
// decodes nothing and leaves the list's order. The caller holds "fields lock".
void peek_field(const CachedFields& fields, const wind::Run& run, std::size_t lead_index, FieldKind kind,
                PeekedFields& out);

// peek_field for clouds, rain, temp and snow at each lead index in turn.
void peek_display_fields(std::span<const std::size_t> lead_indices, const CachedFields& fields, const wind::Run& run,
                         PeekedFields& out);

}  // namespace mrv::fields
