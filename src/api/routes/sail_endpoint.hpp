#pragma once
// POST /api/sail: a programme sailed over a few hours of forecast wind, from a held route or
// from a boat and its position, with its checks in order. It blocks: run it on the pool.
#include <nlohmann/json.hpp>

#include "api/others_store.hpp"
#include "api/route_store.hpp"
#include "api/routes/sail_body.hpp"
#include "boat/rules.hpp"
#include "feed/feed_state.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

// A held route is looked up in `routes`; a boat's wind is read from the supply's runs or the
// other models' kept ones.
http::ApiResult<nlohmann::ordered_json> post_sail(feed::FeedState& feed, const boat::Rules& rules, OthersStore& others,
                                                  RouteStore& routes, const SailBody& body);

}  // namespace mrv::api
