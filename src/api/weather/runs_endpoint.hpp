#pragma once
// GET /api/runs: one model's runs in memory and the one the game sails now, its catalogued
// cycles and how far each has arrived, its fetch status, the game's wind times and every model.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/game_store.hpp"
#include "api/others_store.hpp"
#include "feed/feed_state.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

struct RunsQuery {
    std::optional<std::string> model;
};

// Blocks: it reads the catalogue and may read another model's run from the archive.
http::ApiResult<nlohmann::ordered_json> get_runs(feed::FeedState& feed, OthersStore& others, GameStore& game,
                                                 const RunsQuery& query);

// The game delay in hours, from its whole minutes.
double game_delay_hours(std::chrono::nanoseconds delay);

// The run the game sails at `now`: the newest whose cycle is due, else the oldest; null for none.
wind::SharedRun active_run(std::span<const wind::SharedRun> runs, Instant now, std::chrono::nanoseconds delay);

}  // namespace mrv::api
