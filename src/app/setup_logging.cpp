/*
 * Sets up logging in an order that matters: the file is opened first, then the process-wide flag
 * is claimed, then levels and sinks are set. A failed open therefore leaves the flag free for
 * another try, and a later call cannot replace installed sinks.
 */
#include "app/setup_logging.hpp"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "app/log_filter.hpp"
#include "app/log_sinks.hpp"
#include "base/log.hpp"

namespace mrv::app {
namespace {

std::optional<std::string_view> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

Result<void> setup_logging(const std::filesystem::path& log_dir) {
    static std::atomic<bool> installed{false};
    auto file = std::make_shared<DailyFileSink>(log_dir);
    if (auto opened = file->open_day(std::chrono::system_clock::now()); !opened) {
        return fail(std::move(opened.error()).context("the log file"));
    }
    const auto no_colour = environment("NO_COLOR");
    // True means colours: NO_COLOR unset or "" gives true, "1" gives false.
    auto err = std::make_shared<StderrLineSink>(!no_colour || no_colour->empty());
    if (installed.exchange(true)) return fail(Error("a log is already installed").context("the log"));
    set_log_levels(log_levels_from(environment("SPDLOG_LEVEL")));
    set_log_sinks({file, err});
    return {};
}

}  // namespace mrv::app
