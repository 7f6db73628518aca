#pragma once
// The land a route, a sail run or a projection goes around. Nothing is computed without land
// unless the request asks for noLand (or the configuration turns land off): while the land the
// configuration wants is not loaded, such a request is refused instead.
#include "feed/feed_state.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

inline constexpr std::string_view kNoLandYet =
    "no land index is loaded yet: try again once it is in, or ask with noLand to go without land";

// Null when the request or the configuration turns land off; else the loaded index, or 503.
http::ApiResult<feed::SharedLand> land_for_request(const feed::FeedState& feed, bool no_land);

}  // namespace mrv::api
