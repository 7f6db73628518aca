#pragma once
// GET /api/races (the races and the state of their list) and POST /api/races/{id}/zones (a
// leg's restricted zones forwarded from the player's game, kept for everyone, once a UTC day).
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "boat/rules.hpp"
#include "feed/feed_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

enum class ZonesChange : std::uint8_t { take, same, too_soon };

// What a post of `posted` does to the kept entry at `now`: new zones, the same ones, or a second
// change on one UTC day.
ZonesChange zones_change_check(const feed::KeptZones* kept, const std::vector<boat::RaceZone>& posted, Instant now);

// Writes the kept zones file through its ".part" sibling, creating its folder.
Result<void> write_kept_zones(const std::filesystem::path& zones_path, std::string_view bytes);

http::Response get_races(feed::FeedState& feed, const boat::Rules& rules);
http::Response post_zones(feed::FeedState& feed, const boat::Rules& rules, std::string_view id,
                          const http::Request& request);

void add_race_routes(http::Router& router, const std::shared_ptr<feed::FeedState>& feed,
                     const std::shared_ptr<const boat::Rules>& rules);

}  // namespace mrv::api
