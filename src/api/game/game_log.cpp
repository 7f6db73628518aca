/*
 * Appends items as JSON lines to a file for each day, opened on demand. write() holds the lock
 * through the repeat check, the opening of the day's file and the write itself, so lines from
 * several threads do not mix. A failed write closes the file, which makes the next item open it
 * again through open_day(), where a line cut short is ended first.
 */
#include "api/game/game_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "base/log.hpp"

namespace mrv::api {

namespace {

std::string errno_text() { return std::strerror(errno); }

// Writes all of `bytes`; false with errno set on failure.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write() may take fewer bytes than asked; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Whether the file holds bytes and its last one is not a line feed: a line cut short by an
// earlier failed write, which the next line must not be glued onto.
bool ends_without_line_feed(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0) return false;
    char last = '\n';
    if (::pread(fd, &last, 1, info.st_size - 1) != 1) return false;
    return last != '\n';
}

}  // namespace

GameLog::~GameLog() { close_file(); }

void GameLog::close_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void GameLog::warn(const std::string& text) {
    if (warned_) return;
    warned_ = true;
    logger("mrv_api::log")->warn("the game's answers are not being written down: {}", text);
}

bool GameLog::open_day(const std::string& date) {
    std::error_code ec;
    std::filesystem::create_directories(*directory_, ec);
    if (ec) {
        warn(fmt::format("{}: {}", directory_->string(), ec.message()));
        return false;
    }
    const auto path = *directory_ / fmt::format("api-{}.jsonl", date);
    // Opened for reading too, since ends_without_line_feed() reads the last byte back through the
    // same descriptor.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        warn(fmt::format("{}: {}", path.string(), errno_text()));
        return false;
    }
    if (ends_without_line_feed(fd) && !write_all(fd, "\n")) {
        warn(fmt::format("{}: {}", path.string(), errno_text()));
        ::close(fd);
        return false;
    }
    logger("mrv_api::log")->info("the game's answers go to {}", path.string());
    // The former file is closed only once the new one is ready. When open_day() fails, fd_ and
    // date_ are unchanged, so the next item tries to open the day again.
    close_file();
    fd_ = fd;
    date_ = date;
    warned_ = false;
    return true;
}

void GameLog::write(std::string_view kind, const std::string& repeat, const nlohmann::ordered_json& item) {
    if (!directory_) return;
    auto held = lock_.lock();
    if (!repeat.empty()) {
        const auto last = last_.find(kind);
        // last_ is kept across days, so an item equal to yesterday's last is skipped today too,
        // before any file is opened.
        if (last != last_.end() && last->second == repeat) return;
    }
    const Instant now = clock_ ? clock_() : Instant(std::chrono::system_clock::now());
    const std::string date = rfc3339(now).substr(0, 10);
    if ((fd_ < 0 || date_ != date) && !open_day(date)) return;

    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["kind"] = kind;
    line["at"] = rfc3339(now);
    if (item.is_object()) {
        for (const auto& [key, value] : item.items()) line[key] = value;
    }
    std::string text = line.dump();
    text += '\n';
    if (!write_all(fd_, text)) {
        // Taken before close_file(), whose close() may change errno.
        const std::string failure = errno_text();
        close_file();
        warn(failure);
        return;
    }
    // Set only after a full write, so a failed item is not taken for a repeat when it is sent
    // again. An empty text is stored too: after "a", "" and "a", all three lines are written.
    last_.insert_or_assign(std::string(kind), repeat);
}

}  // namespace mrv::api
