#pragma once
// What a held route answers about itself: its state nearest a position on one of its whole-hour
// fronts with the path that leads there, and its best bets at 6, 12, 18 hours and each day.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/routes/held_route.hpp"

namespace mrv::api {

// A state of a held front: the front's index among the held fronts, the state's in the front.
struct HeldPick {
    std::size_t front = 0;
    std::size_t state = 0;
    friend bool operator==(const HeldPick&, const HeldPick&) = default;
};

// In the first whole-hour front within 1 s of `t`, the state nearest the position (latitude
// difference, and longitude difference across the date line scaled by the cosine of the given
// latitude; the earlier state on a tie). None without such a front, or when it is empty.
std::optional<HeldPick> nearest_held_state(std::span<const HeldIsochrone> fronts, double t, double lat, double lon);

enum class BestBy : std::uint8_t { least_left, largest_away };

// Among the front's fresh states whose value is finite, the one with the least `left` or the
// largest `away`; the earlier on a tie. None when no state qualifies.
std::optional<std::size_t> best_held_state(const HeldIsochrone& front, BestBy by);

// [longitude, latitude] from the route's start through the state's ancestors to the state.
std::vector<std::array<double, 2>> held_path(const HeldRoute& route, HeldPick pick);
// The sails of the same chain, in sailing order: one fewer than the path's pairs.
std::vector<std::uint8_t> held_sails(const HeldRoute& route, HeldPick pick);

// {lat, lon, left, away, path, sails}.
nlohmann::ordered_json held_state_json(const HeldRoute& route, HeldPick pick);

// The answer of the near question for a chosen state.
nlohmann::ordered_json near_json(const HeldRoute& route, HeldPick pick);

// 6, 12, 18, then every 24 hours, while at most the route's duration in hours.
std::vector<double> mark_hours(double duration_hours);

// The mark `hours` after the route's start: the route there, the state nearest the goal and the
// state farthest along the leg on the front of that time; none when it cannot be made.
std::optional<nlohmann::ordered_json> best_mark(const HeldRoute& route, double hours);

// {"marks": [...]} for every mark of the route's duration that can be made.
nlohmann::ordered_json best_json(const HeldRoute& route);

}  // namespace mrv::api
