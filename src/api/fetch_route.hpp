#pragma once
// GET /api/fetch: the downloads under way, each model's last error, and whether the land index
// is still awaited from the file host.
#include <memory>

#include "http/router.hpp"

namespace mrv::api {

struct ApiState;

// Always 200: {"passes":[...],"errors":[...],"land":..., "landPending":...}.
http::Response get_fetch(ApiState& state);

// Registers GET /api/fetch.
void add_fetch_route(http::Router& router, std::shared_ptr<ApiState> state);

}  // namespace mrv::api
