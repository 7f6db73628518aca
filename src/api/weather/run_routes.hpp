#pragma once
// The routes of the run lookup: GET /api/frames and POST /api/reload. Both answer from the
// blocking pool: the frames may decode a run of another model, the reload decodes GFS runs.
#include <memory>

#include "api/others_store.hpp"
#include "feed/feed_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

void add_run_routes(http::Router& router, const std::shared_ptr<feed::FeedState>& feed,
                    const std::shared_ptr<OthersStore>& others);

}  // namespace mrv::api
