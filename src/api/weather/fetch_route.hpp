#pragma once
// GET /api/fetch: the downloads under way, each model's last error, and whether the land index
// is still awaited from the file host.
#include <memory>

#include "feed/feed_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

// Always 200: {"passes":[...],"errors":[...],"land":..., "landPending":...}.
http::Response get_fetch(feed::FeedState& feed);

// Registers GET /api/fetch.
void add_fetch_route(http::Router& router, std::shared_ptr<feed::FeedState> feed);

}  // namespace mrv::api
