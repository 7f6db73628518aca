#pragma once
// The restricted zones of one leg as the browser extension forwards them from the player's game,
// and their check against the race named in the path: exact shape, every number, the same leg,
// start and checkpoints, and fixed limits on what one post may bring.
#include <cstddef>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "boat/race.hpp"

namespace mrv::api {

inline constexpr std::size_t kZonesBodyLimit = 2'097'152;
inline constexpr std::size_t kMaxPostedCheckpoints = 64;
inline constexpr std::size_t kMaxPostedZones = 200;
inline constexpr std::size_t kMaxPostedVertices = 100'000;
inline constexpr std::size_t kMaxZoneVertices = 10'000;
// Places compare within this many degrees on each coordinate.
inline constexpr double kPlaceTolerance = 0.001;

// The race's zones as posted (in order, no names), or the first fault of the body.
Result<std::vector<boat::RaceZone>> check_zones_post(std::string_view body, const boat::Race& race);

}  // namespace mrv::api
