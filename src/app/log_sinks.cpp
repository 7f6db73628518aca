/*
 * Writes log lines to standard error and to one file a day, and keeps the number of daily files
 * down. Both sinks format a message with the same UTC pattern and pass the bytes straight to
 * write_all. DailyFileSink compares a message's day with the one it last opened; on a change
 * open_day closes the old file, lets remove_old_logs clear out the oldest ones and opens the new.
 * Trouble with the files themselves goes to standard error through note, since logging it would
 * lead back into the sink.
 */
#include "app/log_sinks.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/chrono.h>
#include <spdlog/pattern_formatter.h>

#include "app/file_writing.hpp"
#include "app/os_error.hpp"
#include "base/utf8.hpp"

namespace mrv::app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLogFilesKept = 7;
constexpr int kStderr = 2;

std::unique_ptr<spdlog::formatter> line_formatter() {
    return std::make_unique<spdlog::pattern_formatter>(kLogLinePattern, spdlog::pattern_time_type::utc);
}

void note(std::string_view text) {
    std::string line(text);
    line += '\n';
    (void)write_all(kStderr, line);
}

std::string_view colour_of(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace: return "\033[37m";
        case spdlog::level::debug: return "\033[36m";
        case spdlog::level::info: return "\033[32m";
        case spdlog::level::warn: return "\033[33m\033[1m";
        case spdlog::level::err: return "\033[31m\033[1m";
        case spdlog::level::critical: return "\033[1m\033[41m";
        default: return "";
    }
}

// Days are UTC days, as are the times in the lines, so the file changes at midnight UTC.
std::chrono::sys_days day_of(std::chrono::system_clock::time_point t) {
    return std::chrono::floor<std::chrono::days>(t);
}

// A log file's age: its creation time where the file system keeps one, else the date in its
// name, else its last change.
struct LogFile {
    std::string name;
    // Seconds and nanoseconds since 1970, compared in that order.
    std::tuple<std::int64_t, std::int64_t> born;
};

std::optional<std::chrono::sys_days> date_in_name(std::string_view name) {
    // "marovane.YYYY-MM-DD.log"
    constexpr std::string_view kPrefix = "marovane.";
    // The prefix has 9 characters and the date 10, so a name under 19 is too short; what follows
    // the date is not looked at.
    if (name.size() < kPrefix.size() + 10 || !name.starts_with(kPrefix)) return std::nullopt;
    const std::string_view date = name.substr(kPrefix.size(), 10);
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    if (std::sscanf(std::string(date).c_str(), "%4d-%2u-%2u", &y, &m, &d) != 3) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
    // Refuses dates that no calendar has, such as 2024-02-30.
    if (!ymd.ok()) return std::nullopt;
    return std::chrono::sys_days(ymd);
}

std::optional<LogFile> log_file(const fs::path& folder, std::string name) {
    const fs::path path = folder / name;
    struct statx stx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_TYPE | STATX_MTIME, &stx) != 0) {
        return std::nullopt;
    }
    // Links are not followed, so a link is no regular file here and is neither counted nor
    // removed.
    if ((stx.stx_mode & S_IFMT) != S_IFREG) return std::nullopt;
    // The mask tells which fields the file system filled in; without its bit the creation time
    // means nothing.
    if ((stx.stx_mask & STATX_BTIME) != 0) {
        return LogFile{std::move(name), {stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec}};
    }
    if (auto day = date_in_name(name)) {
        // Midnight UTC of the named day: 2024-03-01 gives 1709251200 seconds.
        return LogFile{std::move(name), {std::chrono::sys_seconds(*day).time_since_epoch().count(), 0}};
    }
    return LogFile{std::move(name), {stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec}};
}

}  // namespace

std::string log_file_name(std::chrono::sys_days day) {
    const std::chrono::year_month_day date(day);
    return fmt::format("marovane.{:04}-{:02}-{:02}.log", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

void remove_old_logs(const fs::path& folder, std::size_t keep, const std::string& spare) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        note(fmt::format("the log folder {} cannot be listed: {}", folder.string(), os_error(ec).chain()));
        return;
    }
    std::vector<LogFile> files;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The spare file is left out of the count as well as the removal, so `keep` speaks of the
        // others only.
        if (!is_utf8(name) || !name.starts_with("marovane") || !name.ends_with("log") || name == spare) continue;
        if (auto file = log_file(folder, std::move(name))) files.push_back(std::move(*file));
    }
    if (files.size() <= keep) return;
    std::ranges::sort(
        files, [](const LogFile& a, const LogFile& b) { return std::tie(a.born, a.name) < std::tie(b.born, b.name); });
    std::size_t left = files.size();
    for (const LogFile& file : files) {
        if (left <= keep) break;
        // Only a removal that worked lowers the count; after a failed one the next oldest file
        // goes instead. With 9 files and `keep` at 6, the three oldest go.
        if (fs::remove(folder / file.name, ec)) --left;
    }
}

StderrLineSink::StderrLineSink(bool colour) : colour_(colour) { set_formatter_(line_formatter()); }

void StderrLineSink::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    const std::string_view text(formatted.data(), formatted.size());
    // The formatter sets the colour range while it formats, so it is read only afterwards; an
    // empty range means nothing to colour.
    if (!colour_ || msg.color_range_end <= msg.color_range_start) {
        (void)write_all(kStderr, text);
        return;
    }
    std::string line;
    line.reserve(text.size() + 16);
    line.append(text.substr(0, msg.color_range_start));
    line.append(colour_of(msg.level));
    line.append(text.substr(msg.color_range_start, msg.color_range_end - msg.color_range_start));
    line.append("\033[m");
    line.append(text.substr(msg.color_range_end));
    (void)write_all(kStderr, line);
}

DailyFileSink::DailyFileSink(fs::path folder) : folder_(std::move(folder)) { set_formatter_(line_formatter()); }

DailyFileSink::~DailyFileSink() {
    if (fd_ >= 0) ::close(fd_);
}

Result<void> DailyFileSink::open_day(std::chrono::system_clock::time_point now) {
    const std::chrono::sys_days day = day_of(now);
    // Set before the opening, so that a failed opening is not tried again for each further message
    // of that day.
    day_ = day;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    const std::string name = log_file_name(day);
    // Seven files at most, the day's among them; a restart on the same day removes nothing.
    remove_old_logs(folder_, kLogFilesKept - 1, name);
    const fs::path path = folder_ / name;
    // Appending lets a restart on the same day go on in the same file.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return fail(os_error(errno).context("opening " + path.string()));
    return {};
}

void DailyFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    const std::chrono::sys_days day = day_of(msg.time);
    if (day_ != day) {
        if (auto opened = open_day(msg.time); !opened) note("the log file: " + opened.error().chain());
    }
    // Without an open file the message is dropped here.
    if (fd_ < 0) return;
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    if (!write_all(fd_, std::string_view(formatted.data(), formatted.size()))) {
        note(fmt::format("the log file {}: {}", (folder_ / log_file_name(day)).string(), os_error(errno).chain()));
    }
}

}  // namespace mrv::app
