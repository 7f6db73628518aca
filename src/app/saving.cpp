/*
 * Judges the texts around a save dialog and writes the chosen file by way of a temporary sibling.
 * The name helpers work on text alone and return nothing for input they refuse. replace_file
 * creates the sibling, gives it the former permissions, writes, syncs, closes and renames, and
 * that order matters.
 */
#include "app/saving.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

#include <fmt/format.h>
#include <glib.h>

#include "app/file_writing.hpp"
#include "app/os_error.hpp"

namespace mrv::app {
namespace {

constexpr std::string_view kBlanks = " \t\n\r\f\v";

bool has_drive_prefix(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// A name for the new file beside the target, hidden and unlikely to be taken.
std::filesystem::path sibling_name(const std::filesystem::path& path) {
    // Threads share the counter, hence the atomic; the generator is one per thread and needs no
    // lock.
    static std::atomic<unsigned> serial{0};
    thread_local std::mt19937 random{std::random_device{}()};
    return path.parent_path() /
           fmt::format(".{}.{}-{}-{:08x}.part", path.filename().string(), ::getpid(), serial.fetch_add(1), random());
}

}  // namespace

std::optional<std::string> bare_file_name(std::string_view name) {
    const std::size_t first = name.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view trimmed = name.substr(first, name.find_last_not_of(kBlanks) - first + 1);
    if (trimmed == "." || trimmed == "..") return std::nullopt;
    if (trimmed.find_first_of("/\\") != std::string_view::npos || has_drive_prefix(trimmed)) return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::string> filter_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // ".profile" and "name." give none, while "a.tar.gz" gives "gz".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
    return std::string(name.substr(dot + 1));
}

std::optional<std::filesystem::path> local_path(const std::string& location) {
    gchar* host = nullptr;
    // Both results are allocated by GLib and owned here. The path is null when the text is no
    // valid file URI, and g_free accepts null, so one clean-up serves every outcome.
    gchar* path = g_filename_from_uri(location.c_str(), &host, nullptr);
    std::optional<std::filesystem::path> out;
    if (path != nullptr && (host == nullptr || std::string_view(host) == "localhost"))
        out = std::filesystem::path(path);
    g_free(host);
    g_free(path);
    return out;
}

Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path part;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        part = sibling_name(path);
        // O_EXCL refuses a name already taken with EEXIST, the one error that is worth another
        // name; the loop tries 16 at most.
        fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(os_error(errno));
    }
    if (fd < 0) return fail(os_error(EEXIST));
    // The error comes in by value, so close and unlink cannot overwrite errno before it is
    // reported.
    const auto give_up = [&](int error) {
        ::close(fd);
        ::unlink(part.c_str());
        return fail(os_error(error));
    };
    // fchmod is needed because the umask trims the mode given to open. When stat fails, as for a
    // new target, the sibling keeps the mode it was created with.
    if (struct stat former{}; ::stat(path.c_str(), &former) == 0 && ::fchmod(fd, former.st_mode & 07777) != 0) {
        return give_up(errno);
    }
    // The sync comes before the rename, or a crash could leave the target's name on bytes that
    // never reached the disk.
    if (!write_all(fd, bytes) || ::fsync(fd) != 0) return give_up(errno);
    // From here on give_up no longer fits, since it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(part.c_str());
        return fail(os_error(error));
    }
    if (::rename(part.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(part.c_str());
        return fail(os_error(error));
    }
    return {};
}

}  // namespace mrv::app
