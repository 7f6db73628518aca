#pragma once
// POST /api/reload: read the catalogue's newest complete GFS cycles into the store again, the
// way the start reads them, cut the store to the runs kept, and forget the other models' runs.
#include <cstddef>

#include <nlohmann/json.hpp>

#include "api/others_store.hpp"
#include "base/error.hpp"
#include "feed/feed_state.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

// Under "catalogue lock" then "runs lock" (writing): the runs loaded, the store then cut to
// `runs_kept`, oldest first. A catalogue that cannot be read changes nothing.
Result<std::size_t> reload_body(feed::FeedState& feed);

// The reload, then the other models' cache emptied: {loaded, cycles}. Blocks: runs on the
// blocking pool.
http::ApiResult<nlohmann::ordered_json> post_reload(feed::FeedState& feed, OthersStore& others);

}  // namespace mrv::api
