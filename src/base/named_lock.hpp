/*
 * Wraps the standard mutexes so that locking gives back a movable guard and a failure can be
 * reported under the lock's name. Callers must keep the guard, since dropping it unlocks at once.
 */
#pragma once
// Locks that carry their name ("runs lock", "catalogue lock"), so a fatal message about one
// says which.
#include <mutex>
#include <shared_mutex>
#include <string_view>

namespace mrv {

class NamedMutex {
public:
    explicit constexpr NamedMutex(std::string_view name) : name_(name) {}
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    [[nodiscard]] std::unique_lock<std::mutex> lock() const;
    [[nodiscard]] std::string_view name() const { return name_; }
    // Locking through this reference bypasses the named fatal message.
    std::mutex& native() const { return mutex_; }

private:
    // A view, not a copy: the text must outlive the lock, as a string literal does.
    std::string_view name_;
    // Mutable so that const objects can be locked.
    mutable std::mutex mutex_;
};

class NamedSharedMutex {
public:
    explicit constexpr NamedSharedMutex(std::string_view name) : name_(name) {}
    NamedSharedMutex(const NamedSharedMutex&) = delete;
    NamedSharedMutex& operator=(const NamedSharedMutex&) = delete;

    [[nodiscard]] std::shared_lock<std::shared_mutex> read() const;
    [[nodiscard]] std::unique_lock<std::shared_mutex> write() const;
    [[nodiscard]] std::string_view name() const { return name_; }

private:
    std::string_view name_;
    mutable std::shared_mutex mutex_;
};

}  // namespace mrv
