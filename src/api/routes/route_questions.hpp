#pragma once
// The questions to a held route: GET /api/route/{id}/near, GET /api/route/{id}/best and
// POST /api/route/{id}/program.
#include <memory>

#include "api/others_store.hpp"
#include "api/route_store.hpp"
#include "feed/feed_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

// The held routes are asked; a programme sails its route again on the supply's runs or the
// other models' kept ones.
void add_route_questions(http::Router& router, std::shared_ptr<feed::FeedState> feed,
                         std::shared_ptr<OthersStore> others, std::shared_ptr<RouteStore> routes);

}  // namespace mrv::api
