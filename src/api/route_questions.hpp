#pragma once
// The questions to a held route: GET /api/route/{id}/near, GET /api/route/{id}/best and
// POST /api/route/{id}/program.
#include <memory>

#include "api/api_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

void add_route_questions(http::Router& router, std::shared_ptr<ApiState> state);

}  // namespace mrv::api
