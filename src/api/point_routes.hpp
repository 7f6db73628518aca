#pragma once
// The routes of the weather at points: GET /api/runs, GET /api/wind, POST /api/weather and GET
// /api/pressure/centres. Each answers from the blocking pool: they read the catalogue, may read
// a run from the archive, and decode display fields.
#include <memory>

#include "api/api_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

void add_point_routes(http::Router& router, std::shared_ptr<ApiState> state);

}  // namespace mrv::api
