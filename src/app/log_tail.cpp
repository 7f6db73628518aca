/*
 * Collects the newest log lines of a folder into one text. The matching files are sorted by path,
 * which the dates in their names make oldest first, then walked from the newest back, each asked
 * only for the lines still missing. A file's tail is found by counting line feeds backwards, cut
 * out as raw bytes and only then cleaned. The cleaned pieces are gathered newest first and joined
 * in reverse, so the text runs from old to new. A file that cannot be read fails the whole call.
 */
#include "app/log_tail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include <glib.h>

#include "app/os_error.hpp"

namespace mrv::app {
namespace {

constexpr std::size_t kBlock = 65'536;

// Closes its descriptor on each way out of read_tail; it cannot be copied, since two owners would
// close the same number twice.
struct Descriptor {
    int fd = -1;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

struct GFreeText {
    void operator()(char* text) const { g_free(text); }
};

Result<std::vector<std::filesystem::path>> log_files(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return fail(os_error(ec));
    std::vector<std::filesystem::path> files;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return fail(os_error(ec));
        std::error_code kind_ec;
        if (!it->is_regular_file(kind_ec)) continue;
        const std::string name = it->path().filename().string();
        if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) continue;
        if (name.starts_with("marovane") && name.ends_with(".log")) files.push_back(it->path());
    }
    // A failed increment leaves the end iterator and so stops the loop; without this check a
    // listing cut short would pass for the whole folder.
    if (ec) return fail(os_error(ec));
    std::ranges::sort(files);
    return files;
}

// One pread may return fewer bytes than asked, so this repeats until the range is full. Meeting
// the end early means the file shrank after its size was taken, which is an error and not a short
// result.
Result<void> read_at(int fd, char* into, std::size_t length, off_t at) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, into, length, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error(errno));
        if (n == 0) return fail("the file ended while it was read");
        into += n;
        length -= static_cast<std::size_t>(n);
        at += n;
    }
    return {};
}

// The file's last lines, at most `wanted`, as raw bytes from the start of the first of them.
struct FileTail {
    std::string bytes;
    std::size_t lines = 0;
};

// The size is taken once, so lines appended during the read are left out. With "a\nb\nc\n" and 2
// wanted, the feed at offset 5 is passed over, those at 3 and 1 are counted, and the tail starts
// at 2: "b\nc\n". `wanted` must be at least 1, as the count is compared after it is raised.
Result<FileTail> read_tail(const std::filesystem::path& path, std::size_t wanted) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) return fail(os_error(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return fail(os_error(errno));
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) return FileTail{};

    // Blocks read from the end, newest first; a final line feed ends the last line and starts none.
    std::vector<std::string> blocks;
    std::size_t start = 0;  // where the kept lines begin
    std::size_t feeds = 0;
    std::size_t end = size;
    bool found = false;
    bool final_feed_seen = false;
    while (end > 0 && !found) {
        const std::size_t begin = end > kBlock ? end - kBlock : 0;
        std::string block(end - begin, '\0');
        if (auto read = read_at(file.fd, block.data(), block.size(), static_cast<off_t>(begin)); !read) {
            return fail(std::move(read.error()));
        }
        std::size_t i = block.size();
        if (!final_feed_seen) {
            final_feed_seen = true;
            if (block.back() == '\n') --i;
        }
        while (i > 0) {
            --i;
            if (block[i] != '\n') continue;
            if (++feeds == wanted) {
                start = begin + i + 1;
                found = true;
                break;
            }
        }
        blocks.push_back(std::move(block));
        end = begin;
    }

    FileTail tail;
    tail.bytes.reserve(size - start);
    std::size_t block_begin = end;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        // Only the oldest block read can hold bytes before `start`. If the feed found is that
        // block's last byte, all of it is skipped.
        const std::size_t skip = start > block_begin ? start - block_begin : 0;
        tail.bytes.append(*it, std::min(skip, it->size()));
        block_begin += it->size();
    }
    // When the file runs out of feeds, its first line has none before it, hence the one more.
    tail.lines = found ? wanted : feeds + 1;
    return tail;
}

// The raw tail as lines ended by a line feed, without the carriage return before one, invalid
// UTF-8 replaced (a line feed never belongs to a sequence, so each file decodes alone).
std::string clean_lines(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out.push_back(bytes[i]);
    }
    // The added line feed keeps an unfinished last line from running into the next file's first
    // line when the pieces are joined.
    if (out.empty() || out.back() != '\n') out.push_back('\n');
    if (g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr)) return out;
    const std::unique_ptr<char, GFreeText> valid(g_utf8_make_valid(out.data(), static_cast<gssize>(out.size())));
    return valid ? std::string(valid.get()) : out;
}

}  // namespace

Result<std::optional<LogTail>> log_tail(const std::filesystem::path& dir) {
    auto files = log_files(dir);
    if (!files) return fail(std::move(files.error()));
    std::vector<std::string> parts;  // newest first
    std::size_t lines = 0;
    for (auto it = files->rbegin(); it != files->rend() && lines < kLogTailLines; ++it) {
        // If the newest file gave 1000 lines, the next is asked for at most 2000, so the sum
        // cannot pass kLogTailLines.
        auto tail = read_tail(*it, kLogTailLines - lines);
        if (!tail) return fail(std::move(tail.error()));
        if (tail->bytes.empty()) continue;
        lines += tail->lines;
        parts.push_back(clean_lines(tail->bytes));
    }
    if (lines == 0) return std::optional<LogTail>();
    LogTail result;
    result.lines = lines;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) result.text += *it;
    return std::optional<LogTail>(std::move(result));
}

}  // namespace mrv::app
