#pragma once
// A boat's cache of dense speed tables by key (the five options that change a table, and the
// cap flag). A table is built outside the lock, the first one inserted for a key wins, and it
// is shared by reference counting: a table handed out stays valid for as long as anyone holds
// it. At most `capacity` tables are kept per cache; the least recently used one is let go
// beyond that (one table is some 6 to 35 MB, and every option set would otherwise cost its
// tables for the life of the process). A table let go but still held by a caller is taken
// back on its next use instead of being built a second time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/named_lock.hpp"
#include "boat/options.hpp"

namespace mrv::boat {

struct SailTables;
struct SpeedTable;

struct TableKey {
    Options options = 0;  // masked with 31
    bool clamp = false;

    friend bool operator==(const TableKey&, const TableKey&) = default;
};

// Tables kept per boat and per cache.
inline constexpr std::size_t kTableCacheKeys = 4;

template <class Table>
class TableCache {
public:
    using Ptr = std::shared_ptr<const Table>;

    explicit TableCache(std::string_view lock_name, std::size_t capacity = kTableCacheKeys)
        : mutex_(lock_name), capacity_(capacity < 1 ? 1 : capacity) {}

    // The table of the key, built by `build()` (returning Ptr) on a miss. Two callers that miss
    // at once both build; both get the table inserted first.
    template <class Build>
    Ptr get(const TableKey& key, Build&& build) {
        // Declared before each lock, so that a table let go or one that lost the race is
        // freed after unlocking.
        Ptr dropped;
        {
            auto lock = mutex_.lock();
            if (Ptr found = find_locked(key, dropped)) return found;
        }
        Ptr built = build();
        Ptr dropped_after;
        auto lock = mutex_.lock();
        if (Ptr found = find_locked(key, dropped_after)) return found;
        insert_locked(key, built, dropped_after);
        return built;
    }

    // How many tables the cache keeps now (never more than its capacity).
    [[nodiscard]] std::size_t kept() const {
        auto lock = mutex_.lock();
        std::size_t n = 0;
        for (const Entry& e : entries_) n += e.held != nullptr;
        return n;
    }

    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    [[nodiscard]] std::string_view name() const { return mutex_.name(); }

private:
    struct Entry {
        TableKey key;
        Ptr held;  // kept by the cache; null once let go
        std::weak_ptr<const Table> seen;  // still alive if some caller holds it
        std::uint64_t used = 0;
    };

    Ptr find_locked(const TableKey& key, Ptr& dropped) {
        for (Entry& e : entries_) {
            if (!(e.key == key)) continue;
            if (e.held) {
                e.used = ++clock_;
                return e.held;
            }
            if (Ptr alive = e.seen.lock()) {
                e.held = alive;
                e.used = ++clock_;
                dropped = let_go_oldest_locked();
                return alive;
            }
            return nullptr;
        }
        return nullptr;
    }

    void insert_locked(const TableKey& key, const Ptr& table, Ptr& dropped) {
        // Forget keys whose tables nobody holds any more; there are at most 64 keys.
        std::erase_if(entries_, [](const Entry& e) { return !e.held && e.seen.expired(); });
        Entry* slot = nullptr;
        for (Entry& e : entries_) {
            if (e.key == key) slot = &e;
        }
        if (slot == nullptr) slot = &entries_.emplace_back();
        slot->key = key;
        slot->held = table;
        slot->seen = table;
        slot->used = ++clock_;
        dropped = let_go_oldest_locked();
    }

    // One table has just been taken in, so at most one is over the capacity: the least
    // recently used, handed back for the caller to free outside the lock.
    Ptr let_go_oldest_locked() {
        std::size_t held = 0;
        Entry* oldest = nullptr;
        for (Entry& e : entries_) {
            if (!e.held) continue;
            ++held;
            if (oldest == nullptr || e.used < oldest->used) oldest = &e;
        }
        if (held <= capacity_) return nullptr;
        return std::exchange(oldest->held, nullptr);
    }

    NamedMutex mutex_;
    std::size_t capacity_;
    std::uint64_t clock_ = 0;
    std::vector<Entry> entries_;
};

// The two caches every boat owns, empty when it is built.
struct BoatTableCaches {
    TableCache<SailTables> sail_tables{"sail table cache"};
    TableCache<SpeedTable> speed_tables{"table cache"};
};

}  // namespace mrv::boat
