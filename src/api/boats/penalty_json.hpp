#pragma once
// The three JSON forms of maneuver penalties: a boat's timers as its polar gives them, one
// maneuver's penalty and stamina cost at a wind, and a tack or gybe made with a sail change.
#include <span>
#include <string_view>
#include <utility>

#include "api/boats/json_out.hpp"
#include "boat/boat.hpp"
#include "boat/maneuver_penalty.hpp"
#include "boat/options.hpp"

namespace mrv::api {

inline constexpr boat::Maneuver kAllManeuvers[] = {boat::Maneuver::Tack, boat::Maneuver::Gybe,
                                                   boat::Maneuver::SailChange};

// Each maneuver: {std: {lw, hw, ratio}, pro: {...}, legacy}, at no wind and full stamina.
void penalties_json(JsonOut& out, const boat::Boat& boat, std::span<const boat::Maneuver> maneuvers);

// Each maneuver: {seconds, ratio, staminaCost, timerLw, timerHw, curve, legacy}.
void penalty_json(JsonOut& out, const boat::Boat& boat, float tws, boat::Options options, float stamina,
                  std::span<const boat::Maneuver> maneuvers);

struct NamedManeuver {
    std::string_view name;
    boat::Maneuver maneuver;
};

// Each named maneuver made with a sail change: {seconds, ratio, staminaCost}.
void combined_penalty_json(JsonOut& out, const boat::Boat& boat, float tws, boat::Options options, float stamina,
                           std::span<const NamedManeuver> maneuvers);

}  // namespace mrv::api
