#pragma once
// Structured logging: one spdlog logger per module target ("mrv_wind::store"), named fields
// written into the message as key=value. Every logger writes to the shared sinks.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

namespace mrv {

// The logger of a target, created on first use with the current sinks and level.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

// Replaces the sinks of every logger, present and future (the program's set-up adds the
// daily file). Until then, loggers write to standard error.
void set_log_sinks(std::vector<spdlog::sink_ptr> sinks);

// The default level of new loggers (info unless changed).
void set_log_level(spdlog::level::level_enum level);

// A level for every target, with exceptions: a target's level covers the targets beneath it
// ("mrv_api" covers "mrv_api::fetch"); the longest target that covers one decides, the later of
// two equal ones.
struct LogLevels {
    spdlog::level::level_enum fallback = spdlog::level::info;
    std::vector<std::pair<std::string, spdlog::level::level_enum>> targets;

    [[nodiscard]] spdlog::level::level_enum level_of(std::string_view target) const;
};

// The levels of every logger, present and future.
void set_log_levels(LogLevels levels);

}  // namespace mrv
