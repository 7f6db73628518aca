#pragma once
// POST /api/sail and POST /api/projections.
#include <memory>

#include "api/api_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

void add_sail_routes(http::Router& router, std::shared_ptr<ApiState> state);

}  // namespace mrv::api
