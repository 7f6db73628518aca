#pragma once
// The game's stamina rules for the route search and the boats answers: the wind's factor on a
// maneuver's stamina cost, the stamina's factor on a penalty's duration, and how many minutes
// one point takes to come back. In f64, as the game rules are.
#include "boat/game_rules.hpp"
#include "boat/options.hpp"

namespace mrv::boat {

// The jacket's wind table when the option is taken and the rules have one, else the plain
// wind table; the wind is not clamped (both tables are flat beyond their ends).
double stamina_wind_factor(const GameRules& rules, double tws, Options options);

// The factor on penalty durations at a stamina level, clamped to 0..100 percent.
double stamina_impact(const GameRules& rules, double stamina);

// Minutes to regain one stamina point at a wind speed (knots), shortened by the lounge option.
double recovery_minutes_per_point(const GameRules& rules, double tws, Options options);

}  // namespace mrv::boat
