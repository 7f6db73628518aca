#pragma once
// Installs the process's log: the level filter of SPDLOG_LEVEL, the day's file in the log folder
// and standard error (without colours when NO_COLOR is set and not empty).
#include <filesystem>

#include "base/error.hpp"

namespace mrv::app {

// Fails with "the log file" when the day's file cannot be opened, "the log" when a log is
// already installed.
Result<void> setup_logging(const std::filesystem::path& log_dir);

}  // namespace mrv::app
