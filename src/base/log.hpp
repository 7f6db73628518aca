#pragma once
// Structured logging: one spdlog logger per module target ("mrv_wind::store"), named fields
// written into the message as key=value. Every logger writes to the shared sinks.
#include <memory>
#include <string_view>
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

}  // namespace mrv
