#pragma once
// A held route taken up again at an instant: refused when the route has nothing left to sail
// from there, rather than handing back its whole course with orders already in the past.
#include <optional>
#include <span>

#include "api/api_error.hpp"
#include "search/route_point.hpp"

namespace mrv::api {

// Nothing when the route can be sailed from `t` (seconds since 1970): within a second of its
// start, or on a route of fewer than two points, it is sailed whole. Otherwise a `t` at or after
// a minute before the route's last point is 400, naming `t` and that point's instant.
std::optional<ApiError> route_end_refusal(std::span<const route::RoutePoint> points, double start_time, double t);

}  // namespace mrv::api
