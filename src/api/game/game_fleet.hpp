#pragma once
// The fleet the game shows the player and the player's own track: their checks (which bring
// longitudes into range and sort the points), their JSON forms and the page's reads.
#include <memory>
#include <optional>
#include <string>

#include "api/game/game_link.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

inline constexpr std::size_t kFleetBoatsMax = 5000;
inline constexpr std::size_t kFleetPointsMax = 500000;
inline constexpr std::size_t kTrackPointsMax = 50000;

std::optional<http::ApiError> check_game_fleet(GameFleet& fleet);
std::optional<http::ApiError> check_game_track(GameTrack& track);
// The latest calcTime of a non-empty list of boats.
Instant fleet_latest_time(const std::vector<FleetBoat>& boats);

OrderedJson fleet_json(const GameFleet& fleet);
OrderedJson track_json(const GameTrack& track);

// What GET /api/game/fleet answers from, taken under "game lock": the held fleet shared, not
// copied, and the player's id. The answer, megabytes for a full fleet, is written from it after
// the lock is released, so that a fleet post never waits for a read.
struct FleetRead {
    std::shared_ptr<const GameFleet> fleet;  // none: the answer is off
    std::optional<std::string> own_id;  // the held boat's, left out of the list
};
FleetRead fleet_read(const GameState& game, Instant now);
OrderedJson fleet_answer(const FleetRead& read);

// GET /api/game/fleet and /api/game/track; the caller holds "game lock".
OrderedJson game_fleet_answer(const GameState& game, Instant now);
OrderedJson game_track_answer(const GameState& game, Instant now);

}  // namespace mrv::api
