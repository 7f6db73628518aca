/*
 * Reads a file in binary chunks into one string, then checks the whole for UTF-8, so a character
 * split between two chunks does no harm.
 */
#include "base/text_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/utf8.hpp"

namespace mrv {
namespace {

Error file_system_error(int code) { return Error::format("{} (os error {})", std::strerror(code), code); }

}  // namespace

Result<std::string> read_text_file(const std::filesystem::path& path) {
    // Cleared so that a read error which sets no errno is reported as EIO below.
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return fail(file_system_error(errno));
    std::string text;
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, n);
        // A short read means end of file or an error; ferror tells which.
        if (n < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return fail(file_system_error(errno != 0 ? errno : EIO));
    if (!is_utf8(text)) return fail("stream did not contain valid UTF-8");
    return text;
}

}  // namespace mrv
