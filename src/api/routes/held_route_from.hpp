#pragma once
// A held route taken up again from an instant: the rest a programme or a sail starts from.
#include <optional>

#include "api/routes/held_route.hpp"
#include "http/api_error.hpp"
#include "plans/route_from.hpp"

namespace mrv::api {

// The held route as the plans take it: its points, start instant, start state and end.
plans::KeptRoute kept_route(const HeldRoute& route);

// 400 for an instant too late to take the route up: at or after a minute before its last point.
http::ApiError nothing_left_to_sail(double asked, double last);

// The route from `from` on with the boat's state there. Without `from`, within 1 s of the start,
// or for a route of fewer than two points: the whole route from its own start. From a minute
// before the last point on, there is nothing left to sail: `nothing_left_to_sail`.
http::ApiResult<plans::KeptRoute> held_route_from(const HeldRoute& route, std::optional<double> from);

}  // namespace mrv::api
