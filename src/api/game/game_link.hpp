#pragma once
// The rules every game endpoint shares: posts come from this computer only, the posted boat's
// checks, which posted boat replaces the held one, and the JSON forms of the held boat and of
// the extension's state.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/game/game_state.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

// Nothing when the peer ("127.0.0.1:5000", "[::1]:5000") is this computer: 127/8, ::1 or
// ::ffff:127.x; else 403.
std::optional<http::ApiError> require_loopback(std::string_view peer);

// The boat with its longitude brought into -180..180, or the first check it fails (400).
http::ApiResult<GameBoat> check_game_boat(GameBoat boat);

// Stores the posted boat when nothing is held, when it is another player's (by userId), or when
// it is the same player's at a later calcTime; an equal calcTime only refreshes the receipt.
// Gives whether the posted boat was stored.
bool accept_boat(GameState& game, const GameBoat& posted, Instant t);

// The DELETE: the boat and what belongs to it are dropped, the reason kept with its time.
void clear_game_boat(GameState& game, Why why, Instant t);

// The DELETE's reason: absent is closed; none and quiet are the API's own (400).
http::ApiResult<Why> delete_reason(std::optional<Why> why);

// The extension's status: version of digits and points (at most 20 bytes), player of at most
// 80 characters.
std::optional<http::ApiError> check_extension_status(const ExtensionStatus& status);

using OrderedJson = nlohmann::ordered_json;

// RFC 3339 in UTC with "Z", a fraction of 3, 6 or 9 digits only when there is one.
std::string game_time_text(Instant t);

// The sail check as GET /api/game/boat answers it.
OrderedJson sail_check_json(const SailCheck& check);

// The boat's posted keys in order, absent ones left out.
OrderedJson game_boat_json(const GameBoat& boat);
// The same with `on` true and `receivedAt`.
OrderedJson boat_json(const GameBoat& boat, Instant received_at);
// seen, heardAt, state, upSeconds.
OrderedJson extension_json(const GameState& game, Instant now);
// GET /api/game/boat: the boat form while the held boat is current, else the off form.
OrderedJson game_boat_answer(const GameState& game, Instant now);

}  // namespace mrv::api
