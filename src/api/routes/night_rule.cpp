/*
 * Checks the night windows of a request one by one and keeps those that touch the route's span.
 * The first unsound window refuses the whole request, even if it lies outside the span.
 */
#include "api/routes/night_rule.hpp"

#include <fmt/format.h>

#include "api/time_text.hpp"
#include "base/time_forms.hpp"

namespace mrv::api {

http::ApiResult<search::NightRule> night_rule(const NightBody& night, double start, double end) {
    if (night.windows.size() > kMaxNightWindows) {
        return std::unexpected(
            http::bad_request(fmt::format("night: {} windows, {} at most", night.windows.size(), kMaxNightWindows)));
    }
    if (night.orders && *night.orders > 15) {
        return std::unexpected(
            http::bad_request("night.orders: 0 to 15 (the game's programmed points), or null for any number"));
    }
    search::NightRule rule;
    rule.orders = night.orders;
    std::optional<Instant> previous_end;
    for (const WindowBody& w : night.windows) {
        const std::string from = rfc3339(w.from, UtcSuffix::plus_zero);
        // An empty window, with equal ends, is refused too.
        if (!(w.from < w.to)) {
            return std::unexpected(
                http::bad_request(fmt::format("night: the window from {} ends before it starts", from)));
        }
        const double from_s = seconds_of(w.from), to_s = seconds_of(w.to);
        if (w.to - w.from > std::chrono::seconds(172'800)) {
            return std::unexpected(
                http::bad_request(fmt::format("night: the window from {} is longer than 48 hours", from)));
        }
        // Compared with the window before, kept or not. After one ending at 02:00, a start at
        // 02:00 passes and 01:59 is refused.
        if (previous_end && w.from < *previous_end) {
            return std::unexpected(http::bad_request("night: the windows must come in time order, and apart"));
        }
        previous_end = w.to;
        // For a route from 1000 to 5000, a window 400 to 1000 is dropped; 400 to 1001 is kept with
        // its own ends, not cut to the span.
        if (from_s < end && to_s > start) rule.windows.push_back({from_s, to_s});
    }
    return rule;
}

}  // namespace mrv::api
