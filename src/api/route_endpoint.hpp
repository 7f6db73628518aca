#pragma once
// POST /api/route, GET /api/routing/{name} and POST /api/routing/{name}/stop.
#include <memory>

#include "api/api_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

void add_route_routes(http::Router& router, std::shared_ptr<ApiState> state);

}  // namespace mrv::api
