#pragma once
// The last lines of the program's daily log files, for the user to send along with a problem.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.hpp"

namespace mrv::app {

inline constexpr std::size_t kLogTailLines = 3000;

struct LogTail {
    std::string text;  // the lines, each ended by a line feed
    std::size_t lines = 0;

    friend bool operator==(const LogTail&, const LogTail&) = default;
};

// The last kLogTailLines lines over the files "marovane*.log" of the folder, oldest first, line
// ends without carriage returns and invalid UTF-8 replaced; none when there are no lines. Each
// file is read backwards from its end only as far as the lines still missing, so that a large
// log costs no memory.
Result<std::optional<LogTail>> log_tail(const std::filesystem::path& dir);

}  // namespace mrv::app
