#pragma once
// What a state's maneuvers cost in a given wind: each maneuver's penalty (seconds and speed
// ratio), its stamina points and the recovery rate, with the wind's and the latitude's sines
// and cosines that the step reuses. The route search builds one per state it expands, the
// sail run one per sub-step: the search's step context is this same record.
#include <array>

#include "search/boat_setup.hpp"
#include "search/search_node.hpp"

namespace mrv::search {

// The state of a sailing boat between two steps: the search's front point.
using SailState = FrontPoint;

// A maneuver's penalty: how long it slows the boat and to what fraction of its speed.
struct StepPenalty {
    double seconds = 0;
    double ratio = 1;
};

struct ManeuverCosts {
    double twd = 0;  // degrees, where the wind comes from
    double tws = 0;  // knots
    std::array<StepPenalty, 3> penalties{};  // by boat::Maneuver: tack, gybe, sail change
    std::array<double, 3> stamina_costs{};  // points, likewise; 0 without stamina
    double recovery = 0;  // stamina points per second; 0 without stamina
    double sin_twd = 0;
    double cos_twd = 1;
    double lat_rad = 0;  // the state's latitude
    double sin_lat = 0;
    double cos_lat = 1;
    SailState state;
};

using StepContext = ManeuverCosts;

// Penalties: the boat's flat timers with the simple flag (the pro ones with the winch option),
// else maneuver_penalty at the state's stamina. Stamina costs and recovery, only with stamina,
// are narrowed to float. Every table is read at the wind speed in float. Cannot fail.
ManeuverCosts maneuver_costs(const BoatSetup& setup, const SailState& state, double twd, double tws);

}  // namespace mrv::search
