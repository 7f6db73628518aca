#pragma once
// The game link's endpoints under /api/game: the extension posts from this computer, the page
// reads back.
#include <memory>

#include "api/api_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

void add_game_routes(http::Router& router, std::shared_ptr<ApiState> state);

}  // namespace mrv::api
