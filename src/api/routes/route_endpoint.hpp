#pragma once
// POST /api/route, GET /api/routing/{name} and POST /api/routing/{name}/stop.
#include <memory>

#include "api/game_store.hpp"
#include "api/others_store.hpp"
#include "api/route_store.hpp"
#include "boat/rules.hpp"
#include "feed/feed_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

// What a route request reads and writes, each shared: the search outlives the request.
struct RouteStores {
    std::shared_ptr<feed::FeedState> feed;  // runs, land, races, clock
    std::shared_ptr<const boat::Rules> rules;
    std::shared_ptr<OthersStore> others;  // runs of the other models
    std::shared_ptr<RouteStore> routes;  // live names, held routes
    std::shared_ptr<GameStore> game;  // the game's boat, for the game log's line
};

void add_route_routes(http::Router& router, RouteStores stores);

}  // namespace mrv::api
