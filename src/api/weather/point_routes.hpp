#pragma once
// The routes of the weather at points: GET /api/runs, GET /api/wind, POST /api/weather and GET
// /api/pressure/centres. Each answers from the blocking pool: they read the catalogue, may read
// a run from the archive, and decode display fields.
#include <cstdint>
#include <memory>

#include "api/field_store.hpp"
#include "api/game_store.hpp"
#include "api/others_store.hpp"
#include "feed/feed_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

// `start` is the state's start, part of the centres' tag.
void add_point_routes(http::Router& router, const std::shared_ptr<feed::FeedState>& feed,
                      const std::shared_ptr<OthersStore>& others, const std::shared_ptr<FieldStore>& fields,
                      const std::shared_ptr<GameStore>& game, std::int64_t start);

}  // namespace mrv::api
