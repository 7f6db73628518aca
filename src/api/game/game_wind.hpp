#pragma once
// The game's wind update times: which GFS cycle an update stands for, the times the game can
// have, which posted pair replaces the held one, and the object GET /api/runs reports.
#include <optional>

#include "api/game/game_link.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

// The cycle of an update time: whole seconds, less 3 h 30 min, down to 00, 06, 12 or 18 UTC.
Instant game_wind_cycle(Instant t);

// Each time on 2020-01-01 or later and at most 24 h after now; else 400 naming the key.
std::optional<http::ApiError> check_game_wind(const GameWind& wind, Instant now);

// Holds the posted pair when none is held or it is later; gives whether it was held.
bool accept_game_wind(GameState& game, const GameWind& posted, Instant now);

// lastWindUpdate, then lastFineWindUpdate when present.
OrderedJson game_wind_record_json(const GameWind& wind);
// lastWindUpdate, cycle, lastFineWindUpdate, fineCycle, receivedAt.
OrderedJson game_wind_json(const GameWind& wind, Instant received_at);
// What GET /api/runs writes under `gameWind`: the held pair's object, or null. The caller holds
// "game lock".
OrderedJson held_game_wind_json(const GameState& game);

}  // namespace mrv::api
