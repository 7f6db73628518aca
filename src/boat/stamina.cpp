#include "boat/stamina.hpp"

namespace mrv::boat {

double stamina_wind_factor(const GameRules& rules, double tws, Options options) {
    if ((options & kOptionJacket) != 0 && rules.jacket_winds) return value_at(*rules.jacket_winds, tws);
    return value_at(rules.wind_factor, tws);
}

double stamina_impact(const GameRules& rules, double stamina) {
    // Written out rather than std::clamp so that the bounds read as the rule states them; a
    // stamina that is not a number passes through and takes the table's last value.
    const double level = stamina < 0.0 ? 0.0 : (stamina > 100.0 ? 100.0 : stamina);
    return value_at(rules.impact, level);
}

double recovery_minutes_per_point(const GameRules& rules, double tws, Options options) {
    const RecoveryRule& r = rules.recovery;
    const double t = curve_fraction(r.shape, rules.penalty_shape, tws, r.lo_wind, r.hi_wind);
    const double minutes = (r.lo_time + (r.hi_time - r.lo_time) * t) / r.points;
    return minutes * ((options & kOptionLounge) != 0 ? rules.lounge_recovery_time : 1.0);
}

}  // namespace mrv::boat
