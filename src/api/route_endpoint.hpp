#pragma once
// POST /api/route, GET /api/routing/{name} and POST /api/routing/{name}/stop.
#include <memory>

#include "api/api_state.hpp"
#include "api/router.hpp"

namespace mrv::api {

// How many route searches run at once; later ones wait for a slot. Each search spreads its
// fronts over every core, so more at once would only share the cores and add their memory.
inline constexpr std::ptrdiff_t kRouteSlots = 4;

void add_route_routes(Router& router, std::shared_ptr<ApiState> state);

}  // namespace mrv::api
