#pragma once
// GET /api/downloads: whether fetching is on, each model's catalogue, memory and fetch status,
// the land index download and whether the coast tiles are on disk or still to come.
#include <memory>

#include "http/router.hpp"

namespace mrv::api {

struct ApiState;

// 200 with the answer; 500 when the catalogue cannot be read.
http::Response get_downloads(ApiState& state);

// Registers GET /api/downloads.
void add_downloads_route(http::Router& router, std::shared_ptr<ApiState> state);

}  // namespace mrv::api
