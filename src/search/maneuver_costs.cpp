/*
 * Works out, for one state and one wind, what the three maneuvers cost, so that a step can reuse
 * the figures. Penalties come from flat timers or from maneuver_penalty; stamina costs and
 * recovery are filled in independently of that choice.
 */
#include "search/maneuver_costs.hpp"

#include <cmath>

#include "boat/maneuver_penalty.hpp"
#include "boat/stamina.hpp"
#include "geometry/trig_table.hpp"

namespace mrv::search {

ManeuverCosts maneuver_costs(const BoatSetup& setup, const SailState& state, double twd, double tws) {
    const boat::Boat& b = *setup.boat;
    const float tws32 = static_cast<float>(tws);
    // Widened back from float, so the stamina lookups see the same rounded wind speed as
    // maneuver_penalty.
    const double tws_lookup = static_cast<double>(tws32);
    const bool winch = (setup.options & boat::kOptionWinch) != 0;

    ManeuverCosts c;
    c.twd = twd;
    c.tws = tws;
    for (std::size_t i = 0; i < 3; ++i) {
        // The loop index is the maneuver's enum value, so both arrays keep the enum's order.
        const auto m = static_cast<boat::Maneuver>(i);
        if (setup.simple) {
            const boat::ManeuverRule& rule = boat::maneuver_rule(b, m);
            const boat::FlatTimer& flat = winch ? rule.flat_pro : rule.flat_standard;
            c.penalties[i] = {static_cast<double>(flat.seconds), static_cast<double>(flat.speed)};
        } else {
            const boat::Penalty p =
                boat::maneuver_penalty(b, m, tws32, setup.options, static_cast<float>(state.stamina));
            c.penalties[i] = {static_cast<double>(p.seconds), static_cast<double>(p.ratio)};
        }
        if (setup.stamina) {
            const double cost = boat::maneuver_stamina_cost(b, m, tws_lookup, setup.options);
            c.stamina_costs[i] = static_cast<double>(static_cast<float>(cost));
        }
    }
    if (setup.stamina) {
        const double minutes = boat::recovery_minutes_per_point(*b.game_rules, tws_lookup, setup.options);
        // Minutes per point become points per second: 5 minutes give 1 / 300, about 0.0033.
        c.recovery = static_cast<double>(static_cast<float>(1.0 / (minutes * 60.0)));
    }
    const double r = twd * geometry::kDegToRad;
    c.sin_twd = std::sin(r);
    c.cos_twd = std::cos(r);
    c.lat_rad = state.lat * geometry::kDegToRad;
    c.sin_lat = std::sin(c.lat_rad);
    c.cos_lat = std::cos(c.lat_rad);
    c.state = state;
    return c;
}

}  // namespace mrv::search
