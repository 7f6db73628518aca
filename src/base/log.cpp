/*
 * Keeps one process-wide record of sinks and levels in step with spdlog's own registry of loggers.
 * logger() builds a missing logger from the record, while the setters store the new sinks or
 * levels and push them to the loggers already registered, so set-up may come before or after a
 * logger's first use. Both sides hold the record's mutex throughout.
 */
#include "base/log.hpp"

#include <mutex>
#include <string>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace mrv {
namespace {

struct Sinks {
    std::mutex mutex;  // "log sinks": guards the list below and logger creation
    std::vector<spdlog::sink_ptr> sinks;
    LogLevels levels;
    // Set by either way of choosing sinks, so a list deliberately set empty is not replaced by the
    // default.
    bool ready = false;
};

Sinks& shared() {
    static Sinks s;
    return s;
}

// Called with the mutex held.
void ensure_default(Sinks& s) {
    if (!s.ready) {
        auto err = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        err->set_formatter(std::make_unique<spdlog::pattern_formatter>("%Y-%m-%dT%H:%M:%S.%fZ %^%l%$ %n: %v",
                                                                       spdlog::pattern_time_type::utc));
        s.sinks = {err};
        s.ready = true;
    }
}

}  // namespace

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
    Sinks& s = shared();
    std::lock_guard lock(s.mutex);
    std::string name(target);
    // Look-up and registration share one lock: register_logger throws on a name already present,
    // as two threads creating the same target could cause.
    if (auto found = spdlog::get(name)) return found;
    ensure_default(s);
    auto l = std::make_shared<spdlog::logger>(name, s.sinks.begin(), s.sinks.end());
    l->set_level(s.levels.level_of(name));
    spdlog::register_logger(l);
    return l;
}

void set_log_sinks(std::vector<spdlog::sink_ptr> sinks) {
    Sinks& s = shared();
    std::lock_guard lock(s.mutex);
    s.sinks = std::move(sinks);
    s.ready = true;
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& l) { l->sinks() = s.sinks; });
}

// Also drops every per-target exception set before.
void set_log_level(spdlog::level::level_enum level) { set_log_levels(LogLevels{level, {}}); }

spdlog::level::level_enum LogLevels::level_of(std::string_view target) const {
    spdlog::level::level_enum level = fallback;
    std::size_t longest = 0;
    for (const auto& [name, named_level] : targets) {
        // The rest must start with "::", so "mrv_api" does not cover "mrv_apis".
        const bool covers =
            target.starts_with(name) && (target.size() == name.size() || target.substr(name.size()).starts_with("::"));
        if (covers && name.size() >= longest) {
            longest = name.size();
            level = named_level;
        }
    }
    return level;
}

void set_log_levels(LogLevels levels) {
    Sinks& s = shared();
    std::lock_guard lock(s.mutex);
    s.levels = std::move(levels);
    // Reads s.levels, as the parameter has been moved from.
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& l) { l->set_level(s.levels.level_of(l->name())); });
}

}  // namespace mrv
