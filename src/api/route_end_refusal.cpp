/*
 * Decides whether a held route still has anything to sail at a given instant.
 */
#include "api/route_end_refusal.hpp"

#include <fmt/format.h>

#include "api/time_text.hpp"

namespace mrv::api {

std::optional<ApiError> route_end_refusal(std::span<const route::RoutePoint> points, double start_time, double t) {
    // Also keeps back() off an empty list. With start 0 and last point 3600, t = 3539 is sailed
    // and 3540 refused.
    if (t <= start_time + 1 || points.size() < 2) return std::nullopt;
    const double last = points.back().time;
    if (t < last - 60) return std::nullopt;
    return bad_request(
        fmt::format("nothing is left to sail from {}: the route's last point is at {}", time_text(t), time_text(last)));
}

}  // namespace mrv::api
