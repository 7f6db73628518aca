#pragma once
// The wind a held route was computed on, found again for sailing it anew.
#include "api/others_store.hpp"
#include "api/routes/held_route.hpp"
#include "feed/feed_state.hpp"
#include "http/api_error.hpp"
#include "wind/wind_source.hpp"

namespace mrv::api {

// The blend of the route's runs when it was sailed on the game's blend, else its GFS run, else
// its run of another model (read from the archive: it may block, so call it on the blocking
// pool). A run the store no longer holds is 409 "...: route again".
http::ApiResult<wind::WindSource> held_route_wind(feed::FeedState& feed, OthersStore& others, const HeldRoute& route);

}  // namespace mrv::api
