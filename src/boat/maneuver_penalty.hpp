#pragma once
// How long a tack, a gybe or a sail change slows the boat, and to what fraction of its speed:
// the boat's penalty curve between its wind thresholds (the pro curve with the winch option),
// stretched by the skipper's stamina and, for a sail change, shortened by the furler; or the
// flat timers of a legacy boat. Pure functions of the boat and its game rules, in f32.
#include <cstdint>
#include <span>
#include <string_view>

#include "boat/boat.hpp"
#include "boat/options.hpp"

namespace mrv::boat {

enum class Maneuver : std::uint8_t { Tack = 0, Gybe = 1, SailChange = 2 };

// "tack", "gybe", "sailChange".
std::string_view maneuver_key(Maneuver maneuver);

// The boat's timers for one maneuver.
const ManeuverRule& maneuver_rule(const Boat& boat, Maneuver maneuver);

struct Penalty {
    float seconds = 0;  // how long the penalty lasts
    float ratio = 1;  // the boat's speed ratio meanwhile
    float timer_lw = 0;  // the low-wind duration (the flat duration for flat timers)
    float timer_hw = 0;  // the high-wind duration (likewise)
    float curve = 0;  // 0..1 of the way from timer_lw to timer_hw at this wind; 0 when flat
    float impact = 1;  // the stamina factor on the duration; 1 when flat
    bool legacy = false;  // the flat timers were used
};

// One maneuver at a wind speed (knots) and stamina (percent, clamped to 0..100). Allocates
// nothing: the route search asks it for every state it expands.
Penalty maneuver_penalty(const Boat& boat, Maneuver maneuver, float tws, Options options, float stamina);

// Several maneuvers made together: durations summed in list order, the lowest ratio (NaN
// passed over), the first maneuver's curve, impact and legacy flag. An empty list is no
// penalty (ratio 1, impact 1) with the boat's legacy flag.
Penalty combined_penalty(const Boat& boat, std::span<const Maneuver> maneuvers, float tws, Options options,
                         float stamina);

// The stamina points a maneuver costs at a wind speed: its cost in the game rules × the wind
// factor (the jacket's with that option) × the boat's stamina coefficient, × the furler's
// cost factor for a sail change with that option. In f64; callers narrow it where they keep f32.
double maneuver_stamina_cost(const Boat& boat, Maneuver maneuver, double tws, Options options);

}  // namespace mrv::boat
