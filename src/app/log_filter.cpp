/*
 * Turns the text of a log filter into levels per target. log_levels_from hands the text to
 * parse_filter, which cuts it at the commas and takes each piece as a level or as a target with
 * its level. The outcome is a whole filter or none, and none leads to default_log_levels. Nothing
 * of the defaults is merged into a filter that parses.
 */
#include "app/log_filter.hpp"

#include <array>
#include <string>
#include <utility>

#include "base/ascii_case.hpp"
#include "base/utf8.hpp"

namespace mrv::app {
namespace {

using Level = spdlog::level::level_enum;

std::optional<Level> parse_level(std::string_view word) {
    static constexpr std::array<std::pair<std::string_view, Level>, 9> kLevels{{
        {"trace", Level::trace},
        {"debug", Level::debug},
        {"info", Level::info},
        {"warn", Level::warn},
        {"warning", Level::warn},
        {"error", Level::err},
        {"err", Level::err},
        {"critical", Level::critical},
        {"off", Level::off},
    }};
    for (const auto& [name, level] : kLevels) {
        if (ascii_iequals(word, name)) return level;
    }
    return std::nullopt;
}

// Targets are module paths: letters, digits, underscores and "::".
bool is_target(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != ':') return false;
    }
    return true;
}

std::optional<LogLevels> parse_filter(std::string_view text) {
    LogLevels levels;
    bool any = false;
    // With warn,a=debug the pieces are 0 to 4 and 5 to 12; start then becomes 13, past the size of
    // 12, and the loop ends.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view directive = text.substr(start, comma - start);
        start = comma + 1;
        // Stray commas are skipped, but a text of nothing else sets no level and is refused below.
        if (directive.empty()) continue;
        const std::size_t equals = directive.find('=');
        if (equals == std::string_view::npos) {
            auto level = parse_level(directive);
            // One bad piece refuses the whole text.
            if (!level) return std::nullopt;
            // When several levels stand alone, the last one wins.
            levels.fallback = *level;
        } else {
            const std::string_view target = directive.substr(0, equals);
            auto level = parse_level(directive.substr(equals + 1));
            if (!level || !is_target(target)) return std::nullopt;
            levels.targets.emplace_back(std::string(target), *level);
        }
        any = true;
    }
    if (!any) return std::nullopt;
    return levels;
}

}  // namespace

LogLevels default_log_levels() { return LogLevels{Level::info, {{std::string(kRequestTracingTarget), Level::warn}}}; }

LogLevels log_levels_from(std::optional<std::string_view> value) {
    if (!value || !is_utf8(*value)) return default_log_levels();
    auto parsed = parse_filter(*value);
    return parsed ? std::move(*parsed) : default_log_levels();
}

}  // namespace mrv::app
