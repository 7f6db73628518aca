/*
 * Turns a maneuver, the wind, the options and the skipper's stamina into a duration and a speed
 * ratio, and separately into stamina points. maneuver_penalty selects the boat's rule, then
 * returns either that rule's flat timer or a duration interpolated between its low-wind and
 * high-wind values. combined_penalty calls it for each maneuver of a list and folds the results.
 * The stamina cost takes its own path through the game rules and does not look at the curves or
 * timers.
 */
#include "boat/maneuver_penalty.hpp"

#include <cmath>
#include <limits>

#include "base/fatal.hpp"
#include "boat/curve_shape.hpp"
#include "boat/stamina.hpp"

namespace mrv::boat {
namespace {

// The values follow Penalty's field order. The flat duration fills seconds and both wind timers,
// so a reader of timer_lw and timer_hw sees one constant duration.
Penalty flat_penalty(const FlatTimer& timer) {
    return {timer.seconds, timer.speed, timer.seconds, timer.seconds, 0.0f, 1.0f, true};
}

}  // namespace

std::string_view maneuver_key(Maneuver maneuver) {
    switch (maneuver) {
        case Maneuver::Tack: return "tack";
        case Maneuver::Gybe: return "gybe";
        case Maneuver::SailChange: return "sailChange";
    }
    fatal("a maneuver outside tack, gybe and sail change");
}

const ManeuverRule& maneuver_rule(const Boat& boat, Maneuver maneuver) {
    switch (maneuver) {
        case Maneuver::Tack: return boat.tack;
        case Maneuver::Gybe: return boat.gybe;
        case Maneuver::SailChange: return boat.sail_change;
    }
    fatal("a maneuver outside tack, gybe and sail change");
}

Penalty maneuver_penalty(const Boat& boat, Maneuver maneuver, float tws, Options options, float stamina) {
    const ManeuverRule& rule = maneuver_rule(boat, maneuver);
    const bool winch = (options & kOptionWinch) != 0;
    const std::optional<PenaltyCurve>& chosen = winch ? rule.pro : rule.standard;
    // The winch option alone decides between pro and standard, and a missing pro curve leads to
    // the pro flat timer, not to the standard curve. The result then says legacy even when
    // boat.legacy is false. game_rules is dereferenced only past this return.
    if (boat.legacy || !chosen) return flat_penalty(winch ? rule.flat_pro : rule.flat_standard);

    const GameRules& rules = *boat.game_rules;
    const double t64 =
        curve_fraction(rules.penalty_shape, static_cast<double>(tws), static_cast<double>(boat.wind_range.first),
                       static_cast<double>(boat.wind_range.second));
    const double impact64 = stamina_impact(rules, static_cast<double>(stamina));
    // The fraction and the impact are computed in f64 and narrowed once, so the values stored in
    // the result are the very ones the duration is made from.
    const auto t = static_cast<float>(t64);
    const auto impact = static_cast<float>(impact64);
    const bool furled = maneuver == Maneuver::SailChange && (options & kOptionFurler) != 0;
    const float furler = furled ? static_cast<float>(rules.furler_time) : 1.0f;

    // With 100 s at low wind, 200 s at high wind, t 0.5, impact 1.5 and furler 0.5, the duration
    // is (100 * 0.5 + 100) * 1.5 * 0.5 = 112.5 s. The two timers returned stay 100 and 200,
    // without impact or furler.
    const PenaltyCurve& c = *chosen;
    Penalty p;
    // The game's order of operations, each step rounded to f32.
    p.seconds = ((c.high_seconds - c.low_seconds) * t + c.low_seconds) * impact * furler;
    p.ratio = c.speed;
    p.timer_lw = c.low_seconds;
    p.timer_hw = c.high_seconds;
    p.curve = t;
    p.impact = impact;
    p.legacy = false;
    return p;
}

Penalty combined_penalty(const Boat& boat, std::span<const Maneuver> maneuvers, float tws, Options options,
                         float stamina) {
    Penalty total;
    total.legacy = boat.legacy;
    if (maneuvers.empty()) return total;
    const Penalty head = maneuver_penalty(boat, maneuvers.front(), tws, options, stamina);
    total.curve = head.curve;
    total.impact = head.impact;
    total.legacy = head.legacy;
    // Not a number stands for "no ratio seen yet", so the first usable ratio is taken whatever its
    // size.
    float lowest = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t i = 0; i < maneuvers.size(); ++i) {
        const Penalty p = i == 0 ? head : maneuver_penalty(boat, maneuvers[i], tws, options, stamina);
        total.seconds += p.seconds;
        total.timer_lw += p.timer_lw;
        total.timer_hw += p.timer_hw;
        if (!std::isnan(p.ratio) && (std::isnan(lowest) || p.ratio < lowest)) lowest = p.ratio;
    }
    // Every ratio not a number: no slowdown rather than a speed that is not a number.
    total.ratio = std::isnan(lowest) ? 1.0f : lowest;
    return total;
}

// Needs boat.game_rules on every call, for a legacy boat too. The furler factor touches sail
// changes only; a tack or a gybe costs the same with or without that option.
double maneuver_stamina_cost(const Boat& boat, Maneuver maneuver, double tws, Options options) {
    const GameRules& rules = *boat.game_rules;
    double points = 0;
    switch (maneuver) {
        case Maneuver::Tack: points = rules.costs.tack; break;
        case Maneuver::Gybe: points = rules.costs.gybe; break;
        case Maneuver::SailChange: points = rules.costs.sail; break;
    }
    const double cost =
        points * stamina_wind_factor(rules, tws, options) * static_cast<double>(boat.stamina_coefficient);
    const bool furled = maneuver == Maneuver::SailChange && (options & kOptionFurler) != 0;
    return furled ? cost * rules.furler_cost : cost;
}

}  // namespace mrv::boat
