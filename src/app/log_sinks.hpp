#pragma once
// The log's two outputs. Each event's line is formatted whole and written with one write call:
// to standard error (with colours unless told not to), and to the day's file in the log folder,
// "marovane.YYYY-MM-DD.log" by the UTC date, keeping at most seven such files.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <spdlog/sinks/base_sink.h>

#include "base/error.hpp"

namespace mrv::app {

// The line of both outputs: UTC time with microseconds, the level, the message (which holds
// the event's fields). The target is not written.
inline constexpr const char* kLogLinePattern = "%Y-%m-%dT%H:%M:%S.%fZ %^%l%$ %v";

class StderrLineSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit StderrLineSink(bool colour);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    bool colour_;
};

class DailyFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit DailyFileSink(std::filesystem::path folder);
    ~DailyFileSink() override;
    DailyFileSink(const DailyFileSink&) = delete;
    DailyFileSink& operator=(const DailyFileSink&) = delete;

    // Opens the file of the day of `now` (removing the oldest files first); the error names the file.
    Result<void> open_day(std::chrono::system_clock::time_point now);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    std::filesystem::path folder_;
    int fd_ = -1;
    std::optional<std::chrono::sys_days> day_;  // the day of the open file, or of the last failed open
};

// The file name of a UTC day: "marovane.2026-12-13.log".
std::string log_file_name(std::chrono::sys_days day);

// Removes the oldest log files of the folder (names that begin "marovane" and end "log",
// regular files only) other than the one named `spare` until `keep` of them remain. Oldest by
// creation time, or by the date in the name where the file system keeps no creation time.
void remove_old_logs(const std::filesystem::path& folder, std::size_t keep, const std::string& spare);

}  // namespace mrv::app
