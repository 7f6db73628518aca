#pragma once
// The boat coefficient that scales every stamina cost of a boat, and where it came from: the
// entry's own value, its weight, its polar id, its class, or the game rules' default.
#include <string_view>

#include "boat/boat_index.hpp"
#include "boat/game_rules.hpp"

namespace mrv::boat {

inline constexpr std::string_view kStaminaFromOverride = "override";
inline constexpr std::string_view kStaminaFromWeight = "weight";
inline constexpr std::string_view kStaminaFromPolarId = "polarId";
inline constexpr std::string_view kStaminaFromClass = "class";
inline constexpr std::string_view kStaminaAssumed = "assumed";  // nothing in the rules knew the boat

struct StaminaCoefficient {
    double value = 1;
    std::string_view source;  // one of the five texts above
};

// The first source that knows the boat, in the order above; never fails.
StaminaCoefficient stamina_coefficient(const GameRules& rules, const BoatEntry& entry);

}  // namespace mrv::boat
