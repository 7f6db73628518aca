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
    spdlog::level::level_enum level = spdlog::level::info;
    bool ready = false;
};

Sinks& shared() {
    static Sinks s;
    return s;
}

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
    if (auto found = spdlog::get(name)) return found;
    ensure_default(s);
    auto l = std::make_shared<spdlog::logger>(name, s.sinks.begin(), s.sinks.end());
    l->set_level(s.level);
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

void set_log_level(spdlog::level::level_enum level) {
    Sinks& s = shared();
    std::lock_guard lock(s.mutex);
    s.level = level;
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& l) { l->set_level(level); });
}

}  // namespace mrv
