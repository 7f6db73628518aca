#pragma once
// The game link's endpoints under /api/game: the extension posts from this computer, the page
// reads back.
#include <memory>

#include "api/game_store.hpp"
#include "boat/rules.hpp"
#include "feed/feed_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

// The supply gives the clock and the races (a posted boat's sail is checked on its race's boat).
void add_game_routes(http::Router& router, const std::shared_ptr<GameStore>& game,
                     const std::shared_ptr<feed::FeedState>& feed, const std::shared_ptr<const boat::Rules>& rules);

}  // namespace mrv::api
