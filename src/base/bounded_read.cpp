/*
 * Reads a file in blocks of up to 64 KiB until it ends, fails or passes the bound by one byte;
 * that extra byte is then cut off and the result marked incomplete.
 */
#include "base/bounded_read.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace mrv {
namespace {

Error system_error(int code) { return Error::format("{} (os error {})", std::strerror(code), code); }

}  // namespace

Result<BoundedBytes> read_at_most(const std::filesystem::path& path, std::uint64_t max_bytes) {
    // Cleared so that an earlier call's errno cannot pass for this one's reason; if it is still 0
    // after a read error, EIO stands in.
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return fail(system_error(errno));
    BoundedBytes out;
    // One byte past the bound tells a file of exactly the bound from a longer one.
    const std::uint64_t limit = max_bytes + 1;
    char buffer[65536];
    try {
        while (out.bytes.size() < limit) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(sizeof buffer, limit - out.bytes.size()));
            const std::size_t n = std::fread(buffer, 1, want, file.get());
            out.bytes.append(buffer, n);
            // A short count means the end or a read error; ferror tells them apart below.
            if (n < want) break;
        }
    } catch (const std::bad_alloc&) {
        return fail("out of memory after reading {} bytes", out.bytes.size());
    }
    if (std::ferror(file.get())) return fail(system_error(errno != 0 ? errno : EIO));
    if (out.bytes.size() > max_bytes) {
        out.bytes.resize(std::size_t(max_bytes));
        out.complete = false;
    }
    return out;
}

}  // namespace mrv
