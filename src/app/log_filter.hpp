#pragma once
// The log's level filter from SPDLOG_LEVEL: comma-separated directives, each a level alone (for
// every target) or a target, "=" and a level. A value that does not parse gives the default,
// without a word: everything at info, the HTTP request tracing at warn.
#include <optional>
#include <string_view>

#include "base/log.hpp"

namespace mrv::app {

// The target of the API's request and answer events.
inline constexpr std::string_view kRequestTracingTarget = "mrv_api::http";

LogLevels default_log_levels();

// The filter a variable's value gives (none: the variable is not set).
LogLevels log_levels_from(std::optional<std::string_view> value);

}  // namespace mrv::app
