#pragma once
// GET /api/downloads: whether fetching is on, each model's catalogue, memory and fetch status,
// the land index download and whether the coast tiles are on disk or still to come.
#include <memory>

#include "feed/feed_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

// 200 with the answer; 500 when the catalogue cannot be read.
http::Response get_downloads(feed::FeedState& feed);

// Registers GET /api/downloads.
void add_downloads_route(http::Router& router, std::shared_ptr<feed::FeedState> feed);

}  // namespace mrv::api
