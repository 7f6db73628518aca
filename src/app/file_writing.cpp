/*
 * Writes bytes through plain descriptors: write_file opens the file, hands it to write_all and
 * reports the errno left behind.
 */
#include "app/file_writing.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/os_error.hpp"

namespace mrv::app {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing would never end the loop.
            if (n == 0) errno = EIO;
            return false;
        }
        // A write may take fewer bytes than asked; the rest goes in the next round.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(os_error(errno));
    if (!write_all(fd, bytes)) {
        // The close may overwrite errno, so the write's reason is kept first.
        const int code = errno;
        ::close(fd);
        return fail(os_error(code));
    }
    // The system may report a late write error only here.
    if (::close(fd) != 0) return fail(os_error(errno));
    return {};
}

}  // namespace mrv::app
