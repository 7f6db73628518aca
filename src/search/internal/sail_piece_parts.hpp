#pragma once
// The parts of sailing one piece, in the order a piece takes them: the order's angles, the
// tack, maneuvers and sail with its speed, the penalty and stamina, the move over the sphere,
// and the result. `sail_piece` runs them one after the other; the front expansion runs each
// part over all of a state's candidates before the next part, so that the processor overlaps
// the candidates' long chains of dependent divisions. Either way each value comes from the
// same operations in the same order.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "boat/speed_model.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/trig_table.hpp"
#include "geometry/wrap.hpp"
#include "search/boat_setup.hpp"
#include "search/internal/step_speed.hpp"
#include "search/maneuver_costs.hpp"
#include "search/step_records.hpp"

namespace mrv::search {

// The highest latitude sailing reaches: 89.9 degrees, in radians.
inline constexpr double kMaxSailLatRad = 1.5690509975429023;

// The wind a piece is sailed in: its context's, or the wind read at the step's middle.
struct PieceWind {
    double twd = 0;
    double tws = 0;
    double sin_twd = 0;
    double cos_twd = 1;
};

inline PieceWind piece_wind(const StepContext& context) {
    return {context.twd, context.tws, context.sin_twd, context.cos_twd};
}

struct PieceOrder {
    double twa = 0;
    double heading = 0;
    double sin_h = 0;
    double cos_h = 1;
};

// What an order gives whatever the wind: its twa with the twa's sine and cosine, or its
// heading with the heading's. A step sailed in two winds (its first half, then the whole in the
// middle wind) works it out once.
struct PieceAim {
    OrderKind kind = OrderKind::twa;
    double angle = 0;  // the twa, or the heading
    geometry::SinCos trig;  // of that angle
};

inline PieceAim piece_aim(OrderKind kind, double value) {
    if (kind == OrderKind::twa) {
        const double twa = geometry::wrap180(value);
        return {kind, twa, geometry::twa_sin_cos(twa)};
    }
    const double heading = geometry::wrap360(value);
    const double r = heading * geometry::kDegToRad;
    return {kind, heading, {std::sin(r), std::cos(r)}};
}

// The twa and heading the order gives in this wind, and the heading's sine and cosine.
inline PieceOrder piece_order(const PieceWind& wind, const PieceAim& aim) {
    PieceOrder o;
    if (aim.kind == OrderKind::twa) {
        const geometry::SinCos& t = aim.trig;
        o.twa = aim.angle;
        o.heading = geometry::wrap360(wind.twd - o.twa);
        o.sin_h = wind.sin_twd * t.cos - wind.cos_twd * t.sin;
        o.cos_h = wind.cos_twd * t.cos + wind.sin_twd * t.sin;
    } else {
        o.heading = aim.angle;
        o.sin_h = aim.trig.sin;
        o.cos_h = aim.trig.cos;
        o.twa = geometry::wrap180(wind.twd - o.heading);
    }
    return o;
}

inline PieceOrder piece_order(const PieceWind& wind, OrderKind kind, double value) {
    return piece_order(wind, piece_aim(kind, value));
}

struct PieceSail {
    double speed = 0;
    std::uint8_t sail = 0;
    std::uint8_t bits = 0;  // maneuver bits
    bool tack = false;
};

inline bool piece_sail_allowed(const BoatSetup& setup, std::uint8_t sail) {
    return sail >= 1 && sail <= boat::kSailCount && (setup.allowed & (1u << (sail - 1))) != 0;
}

// Whether a change of tack to `twa` from `previous` is a gybe rather than a tack.
inline bool piece_is_gybe(GybeRule rule, double twa, double previous) {
    if (rule == GybeRule::turn) return std::fabs(twa) + std::fabs(previous) > 180.0;
    return std::fabs(twa) >= 90.0;
}

// Tack and maneuver: on the wind's line (0 or 180), or an angle that is not a number, the
// tack stays and nothing is made.
inline PieceSail piece_tack(const BoatSetup& setup, const SailState& state, double twa) {
    PieceSail p;
    p.tack = state.tack;
    if (twa > 0.0 && twa < 180.0) p.tack = true;
    else if (twa < 0.0 && twa > -180.0) p.tack = false;
    if (p.tack != state.tack) {
        p.bits = piece_is_gybe(setup.gybe_rule, twa, state.twa) ? kManeuverBitGybe : kManeuverBitTack;
    }
    return p;
}

// The sail and its speed, into `p`. They depend on the twa only through its size: a twa and
// its opposite at the same tws, sail and mode get the same.
inline void piece_speed(const BoatSetup& setup, double tws, std::uint8_t current, double twa, std::uint8_t mode,
                        PieceSail& p) {
    const TableSpeeds* tables = setup.tables();
    const TableBracket bracket = tables != nullptr ? table_bracket(twa, tws) : TableBracket{};
    const TableSpeedAt at = table_speed_at(setup, bracket, twa, tws, current);
    p.sail = current;
    p.speed = at.speed;
    if (mode == kSailModeAuto) {
        if (!piece_sail_allowed(setup, current) ||
            (at.best_sail != current && at.best > at.speed * setup.change_above)) {
            p.sail = at.best_sail;
            p.speed = at.best;
        }
    } else if (mode >= 1 && mode <= boat::kSailCount && mode != current) {
        p.sail = mode;
        if (tables != nullptr) {
            p.speed = sail_table_speed(*tables, p.sail, bracket);
        } else {
            p.speed = boat::boat_speed(*setup.boat, static_cast<float>(std::fabs(twa)), static_cast<float>(tws),
                                       setup.options, p.sail, setup.clamp)
                          .speed;
        }
    }
}

// The maneuver bit of a sail change, once tack and sail are known.
inline void piece_sail_change(std::uint8_t current, PieceSail& p) {
    if (p.sail != current) p.bits |= kManeuverBitSailChange;
}

// Tack, maneuver, sail and speed together.
inline PieceSail piece_sail(const BoatSetup& setup, double tws, const SailState& state, double twa, std::uint8_t mode) {
    PieceSail p = piece_tack(setup, state, twa);
    piece_speed(setup, tws, state.sail, twa, mode, p);
    piece_sail_change(state.sail, p);
    return p;
}

struct PieceMove {
    double pen = 0;  // penalty seconds at the start, the maneuvers' added
    double ratio = 1;
    double stamina = 0;  // after the maneuvers' costs
    double added = 0;
    double inside = 0;  // penalty seconds that run inside the piece
    double distance = 0;
};

// Penalty and stamina, maneuvers in the order tack, gybe, sail change; then the
// distance, the penalty time inside the piece sailing at the ratio.
inline PieceMove piece_move(const StepContext& context, std::uint8_t bits, double speed, double dt) {
    const SailState& state = context.state;
    PieceMove m;
    m.pen = state.penalty_left;
    m.ratio = m.pen > 0.0 ? state.penalty_ratio : 1.0;
    m.stamina = state.stamina;
    if (bits != 0) {
        // Written out for the three maneuvers in their order: a loop over them costs more than
        // the sums it holds.
        auto make = [&](std::size_t k) {
            const StepPenalty& p = context.penalties[k];
            m.pen += p.seconds;
            m.added += p.seconds;
            if (!std::isnan(p.ratio)) m.ratio = std::min(m.ratio, p.ratio);
            m.stamina -= context.stamina_costs[k];
        };
        if ((bits & 1u) != 0) make(0);
        if ((bits & 2u) != 0) make(1);
        if ((bits & 4u) != 0) make(2);
        m.stamina = std::max(m.stamina, 0.0);
    }
    m.inside = std::max(std::min(m.pen, dt), 0.0);
    m.distance = (dt - m.inside + m.ratio * m.inside) * speed / 3600.0;
    return m;
}

struct PiecePlace {
    double dlat = 0;  // radians
    double dlon = 0;
};

// The move by middle-latitude sailing on the sphere.
inline PiecePlace piece_place(const StepContext& context, double distance, double sin_h, double cos_h) {
    const double a = distance / geometry::kEarthRadiusNm;
    const double lat = context.lat_rad;
    const double moved = std::clamp(lat + cos_h * a, -kMaxSailLatRad, kMaxSailLatRad);
    const double dlat = moved - lat;
    const geometry::SinCos half = geometry::small_sin_cos(dlat / 2.0);
    const double sin_m = context.sin_lat * half.cos + context.cos_lat * half.sin;
    const double cos_m = context.cos_lat * half.cos - context.sin_lat * half.sin;
    const double tan_m = sin_m / cos_m;
    const double k = 1.0 + (1.0 + 2.0 * (tan_m * tan_m)) * (dlat * dlat) / 24.0;
    return {dlat, sin_h * a / (cos_m / k)};
}

// Where a piece sailed from `state` ends, in degrees: its end and the middle position a step's
// first half finds are both this.
inline geometry::LatLonDeg piece_end(const SailState& state, const PiecePlace& p) {
    return {state.lat + p.dlat * geometry::kRadToDeg, state.lon + p.dlon * geometry::kRadToDeg};
}

// The state after the piece, and the result.
inline StepResult piece_result(const StepContext& context, const PieceOrder& o, const PieceSail& s, const PieceMove& m,
                               const PiecePlace& p, double dt) {
    const SailState& state = context.state;
    const double left = m.pen - m.inside > 1e-9 ? m.pen - m.inside : 0.0;
    StepResult r;
    r.speed = s.speed;
    r.distance = m.distance;
    r.penalty_added = m.added;
    r.penalty_inside = m.inside;
    r.ratio = m.ratio;
    r.dlat = p.dlat;
    r.dlon = p.dlon;
    r.end.time = state.time + dt;
    const geometry::LatLonDeg end = piece_end(state, p);
    r.end.lat = end.lat;
    r.end.lon = end.lon;
    r.end.heading = o.heading;
    r.end.twa = o.twa;
    r.end.penalty_left = left;
    r.end.penalty_ratio = left > 0.0 ? m.ratio : 1.0;
    r.end.stamina = std::min(m.stamina + context.recovery * dt, 100.0);
    r.end.sail = s.sail;
    r.end.tack = s.tack;
    r.maneuvers = s.bits;
    return r;
}

}  // namespace mrv::search
