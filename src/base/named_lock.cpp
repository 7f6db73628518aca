/*
 * Takes the standard mutexes for the named wrappers and turns a std::system_error from locking
 * into a fatal message, "name: reason". The returned guard holds the lock until it is destroyed.
 */
#include "base/named_lock.hpp"

#include <string>
#include <system_error>

#include "base/fatal.hpp"

namespace mrv {
namespace {
// Being [[noreturn]], it lets the catch blocks end without returning a guard.
[[noreturn]] void lock_failed(std::string_view name, const std::system_error& e) {
    fatal(std::string(name) + ": " + e.what());
}
}  // namespace

std::unique_lock<std::mutex> NamedMutex::lock() const {
    try {
        return std::unique_lock(mutex_);
    } catch (const std::system_error& e) {
        lock_failed(name_, e);
    }
}

std::shared_lock<std::shared_mutex> NamedSharedMutex::read() const {
    try {
        return std::shared_lock(mutex_);
    } catch (const std::system_error& e) {
        lock_failed(name_, e);
    }
}

std::unique_lock<std::shared_mutex> NamedSharedMutex::write() const {
    try {
        return std::unique_lock(mutex_);
    } catch (const std::system_error& e) {
        lock_failed(name_, e);
    }
}

}  // namespace mrv
