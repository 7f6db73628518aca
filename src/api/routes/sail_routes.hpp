/*
 * Declares the one call that puts the sailing and projection handlers on a router.
 */
#pragma once
// POST /api/sail and POST /api/projections.
#include <memory>

#include "api/others_store.hpp"
#include "api/route_store.hpp"
#include "boat/rules.hpp"
#include "feed/feed_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

// The handlers share ownership of the objects passed, so the caller may drop its own pointers
// afterwards.
void add_sail_routes(http::Router& router, const std::shared_ptr<feed::FeedState>& feed,
                     const std::shared_ptr<const boat::Rules>& rules, const std::shared_ptr<OthersStore>& others,
                     const std::shared_ptr<RouteStore>& routes);

}  // namespace mrv::api
