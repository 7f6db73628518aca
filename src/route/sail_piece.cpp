/*
 * Sails one state for dt seconds under one steering order and one sail mode, with the wind,
 * trigonometry and maneuver costs already prepared in the context. The steps depend on each other
 * in order: the twa decides the tack, the tack and the sail decide which maneuvers are made, these
 * set the penalty, and the penalty shortens the distance that moves the boat. Nothing is written
 * to the context, so one context can serve several orders.
 */
#include "route/sail_piece.hpp"

#include <algorithm>
#include <cmath>

#include "boat/maneuver_penalty.hpp"
#include "boat/speed_model.hpp"
#include "route/geodesy.hpp"
#include "route/step_speed.hpp"
#include "route/trig_table.hpp"
#include "route/wrap.hpp"

namespace mrv::route {
namespace {

constexpr double kRadToDeg = 57.29577951308232;  // 180 / pi

bool sail_allowed(const BoatSetup& setup, std::uint8_t sail) {
    return sail >= 1 && sail <= boat::kSailCount && (setup.allowed & (1u << (sail - 1))) != 0;
}

// Whether a change of tack to `twa` from `previous` is a gybe rather than a tack.
bool is_gybe(GybeRule rule, double twa, double previous) {
    // The rules differ when going from twa 60 to -100: the sum 160 makes it a tack here, while the
    // end angle of 100 makes it a gybe below.
    if (rule == GybeRule::turn) return std::fabs(twa) + std::fabs(previous) > 180.0;
    return std::fabs(twa) >= 90.0;
}

}  // namespace

StepResult sail_piece(const BoatSetup& setup, const StepContext& context, OrderKind kind, double value,
                      std::uint8_t mode, double dt) {
    const FrontPoint& state = context.state;

    // 1. Wind and order.
    double twa = 0;
    double heading = 0;
    double sin_h = 0;
    double cos_h = 1;
    if (kind == OrderKind::twa) {
        twa = wrap180(value);
        const SinCos t = twa_sin_cos(twa);
        heading = wrap360(context.twd - twa);
        // Sine and cosine of twd - twa by the difference formulas, so a twa on the table's grid
        // needs no library call.
        sin_h = context.sin_twd * t.cos - context.cos_twd * t.sin;
        cos_h = context.cos_twd * t.cos + context.sin_twd * t.sin;
    } else {
        heading = wrap360(value);
        const double r = heading * kDegToRad;
        sin_h = std::sin(r);
        cos_h = std::cos(r);
        twa = wrap180(context.twd - heading);
    }

    // 2. Tack and maneuver: on the wind's line (0 or 180), or an angle that is not a number,
    // the tack stays and nothing is made.
    bool tack = state.tack;
    if (twa > 0.0 && twa < 180.0) tack = true;
    else if (twa < 0.0 && twa > -180.0) tack = false;
    std::uint8_t bits = 0;
    if (tack != state.tack) {
        bits = is_gybe(setup.gybe_rule, twa, state.twa) ? kManeuverBitGybe : kManeuverBitTack;
    }

    // 3. Sail.
    const TableSpeeds* tables = setup.tables();
    const TableBracket bracket = tables != nullptr ? table_bracket(twa, context.tws) : TableBracket{};
    const std::uint8_t current = state.sail;
    const TableSpeedAt at = table_speed_at(setup, bracket, twa, context.tws, current);
    std::uint8_t sail = current;
    double speed = at.speed;
    if (mode == kSailModeAuto) {
        // A sail the options do not allow is left at once; an allowed one only for a clear gain.
        // With change_above 1.02 and a current speed of 10, the best must exceed 10.2.
        if (!sail_allowed(setup, current) || (at.best_sail != current && at.best > at.speed * setup.change_above)) {
            sail = at.best_sail;
            speed = at.best;
        }
    } else if (mode >= 1 && mode <= boat::kSailCount && mode != current) {
        sail = mode;
        if (tables != nullptr) {
            speed = sail_table_speed(*tables, sail, bracket);
        } else {
            speed = boat::boat_speed(*setup.boat, static_cast<float>(std::fabs(twa)),
                                     static_cast<float>(context.tws), setup.options, sail, setup.clamp)
                        .speed;
        }
    }
    if (sail != current) bits |= kManeuverBitSailChange;

    // 4. Penalty and stamina, maneuvers in the order tack, gybe, sail change.
    double pen = state.penalty_left;
    // With no penalty running the old ratio has no meaning, so the minimum below starts from 1.
    double ratio = pen > 0.0 ? state.penalty_ratio : 1.0;
    double stamina = state.stamina;
    double added = 0;
    if (bits != 0) {
        // Bit m of the maneuvers selects entry m of the penalties and stamina costs. Seconds add
        // up but the lowest ratio holds for the whole time: 60 s left at 0.7 plus a tack of 300 s
        // at 0.5 becomes 360 s at 0.5.
        for (int m = 0; m < 3; ++m) {
            if ((bits & (1u << m)) == 0) continue;
            const StepPenalty& p = context.penalties[m];
            pen += p.seconds;
            added += p.seconds;
            if (!std::isnan(p.ratio)) ratio = std::min(ratio, p.ratio);
            stamina -= context.stamina_costs[m];
        }
        stamina = std::max(stamina, 0.0);
    }

    // 5. Distance: the penalty time inside the step sails at the ratio.
    const double d = std::max(std::min(pen, dt), 0.0);
    // Example: dt 600, penalty 300, ratio 0.5, speed 12 gives (300 + 150) x 12 / 3600 = 1.5 NM.
    const double distance = (dt - d + ratio * d) * speed / 3600.0;

    // 6. Position.
    const double a = distance / kEarthRadiusNm;
    const double lat = context.lat_rad;
    // The clamp keeps the latitude off the poles, where the cosine divided by below goes to zero;
    // dlat is then taken from the clamped value.
    const double moved = std::clamp(lat + cos_h * a, -kMaxSailLatRad, kMaxSailLatRad);
    const double dlat = moved - lat;
    const SinCos half = small_sin_cos(dlat / 2.0);
    const double sin_m = context.sin_lat * half.cos + context.cos_lat * half.sin;
    const double cos_m = context.cos_lat * half.cos - context.sin_lat * half.sin;
    const double tan_m = sin_m / cos_m;
    // Second-order correction that turns 1 / cos at the middle latitude into its mean over the
    // step, so the longitude change follows a constant heading.
    const double k = 1.0 + (1.0 + 2.0 * (tan_m * tan_m)) * (dlat * dlat) / 24.0;
    const double dlon = sin_h * a / (cos_m / k);

    // 7. After the step.
    const double left = pen - d > 1e-9 ? pen - d : 0.0;
    const double ratio_after = left > 0.0 ? ratio : 1.0;
    // Recovery comes after the maneuver costs and their floor at 0, and covers the whole step,
    // penalty time included.
    const double stamina_after = std::min(stamina + context.recovery * dt, 100.0);

    // 8. The result.
    StepResult r;
    r.speed = speed;
    r.distance = distance;
    r.penalty_added = added;
    r.penalty_inside = d;
    // The ratio sailed during this step, kept apart from the end state's, which is back to 1 once
    // the penalty is served.
    r.ratio = ratio;
    r.dlat = dlat;
    r.dlon = dlon;
    r.end.time = state.time + dt;
    r.end.lat = state.lat + dlat * kRadToDeg;
    r.end.lon = state.lon + dlon * kRadToDeg;
    r.end.heading = heading;
    r.end.twa = twa;
    r.end.penalty_left = left;
    r.end.penalty_ratio = ratio_after;
    r.end.stamina = stamina_after;
    r.end.sail = sail;
    r.end.tack = tack;
    r.maneuvers = bits;
    return r;
}

}  // namespace mrv::route
