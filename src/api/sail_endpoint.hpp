#pragma once
// POST /api/sail: a programme sailed over a few hours of forecast wind, from a held route or
// from a boat and its position, with its checks in order. It blocks: run it on the pool.
#include <nlohmann/json.hpp>

#include "api/api_state.hpp"
#include "api/sail_body.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

http::ApiResult<nlohmann::ordered_json> post_sail(ApiState& state, const SailBody& body);

}  // namespace mrv::api
