/*
 * Turns maneuver penalties into JSON, one object per call with one entry per maneuver, in the
 * order the caller lists them. The figures come from the boat module; this code picks the options
 * to ask with, then rounds and names the results. Each writer opens an object and closes it again,
 * so the caller must have the JsonOut at a place where a value may stand. An empty list of
 * maneuvers still gives an empty object.
 */
#include "api/boats/penalty_json.hpp"

#include "api/boats/boat_numbers.hpp"

namespace mrv::api {
namespace {

void timers_json(JsonOut& out, const boat::Penalty& p) {
    out.begin_object();
    out.key("lw").number(r1(p.timer_lw));
    out.key("hw").number(r1(p.timer_hw));
    out.key("ratio").number(f32_json_number(p.ratio));
    out.end_object();
}

// The stamina points of one maneuver, kept as the 32-bit value the answers add and round.
float stamina_cost(const boat::Boat& boat, boat::Maneuver maneuver, float tws, boat::Options options) {
    return static_cast<float>(boat::maneuver_stamina_cost(boat, maneuver, static_cast<double>(tws), options));
}

}  // namespace

void penalties_json(JsonOut& out, const boat::Boat& boat, std::span<const boat::Maneuver> maneuvers) {
    out.begin_object();
    for (boat::Maneuver m : maneuvers) {
        // The two calls differ only in the options, 0 for std and kOptionWinch for pro, so a
        // difference between the two answers comes from that option alone.
        const boat::Penalty std_penalty = boat::maneuver_penalty(boat, m, 0.0f, 0, 100.0f);
        const boat::Penalty pro_penalty = boat::maneuver_penalty(boat, m, 0.0f, boat::kOptionWinch, 100.0f);
        out.key(boat::maneuver_key(m)).begin_object();
        out.key("std");
        timers_json(out, std_penalty);
        out.key("pro");
        timers_json(out, pro_penalty);
        out.key("legacy").boolean(std_penalty.legacy);
        out.end_object();
    }
    out.end_object();
}

void penalty_json(JsonOut& out, const boat::Boat& boat, float tws, boat::Options options, float stamina,
                  std::span<const boat::Maneuver> maneuvers) {
    out.begin_object();
    for (boat::Maneuver m : maneuvers) {
        const boat::Penalty p = boat::maneuver_penalty(boat, m, tws, options, stamina);
        out.key(boat::maneuver_key(m)).begin_object();
        out.key("seconds").number(r1(p.seconds));
        out.key("ratio").number(f32_json_number(p.ratio));
        out.key("staminaCost").number(r3(stamina_cost(boat, m, tws, options)));
        out.key("timerLw").number(r1(p.timer_lw));
        out.key("timerHw").number(r1(p.timer_hw));
        out.key("curve").number(r3(p.curve));
        out.key("legacy").boolean(p.legacy);
        out.end_object();
    }
    out.end_object();
}

void combined_penalty_json(JsonOut& out, const boat::Boat& boat, float tws, boat::Options options, float stamina,
                           std::span<const NamedManeuver> maneuvers) {
    out.begin_object();
    for (const NamedManeuver& named : maneuvers) {
        // SailChange is joined to whatever maneuver the caller names, so naming SailChange itself
        // would count it twice, here and in the cost below.
        const boat::Maneuver both[] = {named.maneuver, boat::Maneuver::SailChange};
        const boat::Penalty p = boat::combined_penalty(boat, both, tws, options, stamina);
        // Both costs are added as 32-bit floats and the sum goes through r3 once; rounding each
        // part first could change the last digit.
        const float cost = stamina_cost(boat, named.maneuver, tws, options) +
                           stamina_cost(boat, boat::Maneuver::SailChange, tws, options);
        out.key(named.name).begin_object();
        out.key("seconds").number(r1(p.seconds));
        out.key("ratio").number(f32_json_number(p.ratio));
        out.key("staminaCost").number(r3(cost));
        out.end_object();
    }
    out.end_object();
}

}  // namespace mrv::api
