/*
 * Computes boat speeds from the polar tables and applies the autosail rule. A query folds the
 * angle, brackets angle and wind once, interpolates a sail's table at those brackets, multiplies
 * by the common factor and caps last. sail_choice works on the output of sail_speeds, while
 * boat_speed runs the same steps for one sail or for the fastest allowed one. The functions keep
 * no state, so the result depends only on the boat and the arguments.
 */
#include "boat/speed_model.hpp"

#include <cmath>

#include "base/fatal.hpp"
#include "geometry/geodesy.hpp"

namespace mrv::boat {
namespace {

// The bracket on the six foil break points: below the first, segment 1 at weight 0.
AxisBracket foil_segment(const std::array<float, 6>& points, float value) {
    if (value < points[0]) return {1, 0.0f};
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (value < points[i]) return {i, (value - points[i - 1]) / (points[i] - points[i - 1])};
    }
    return {points.size() - 1, 1.0f};
}

// Point numbers count from 0. Points 2 and 3 bound the plateau on both axes, so segment 3 carries
// the full gain, segments 2 and 4 are the ramps, and segments 1 and 5 stay at 1.
float foil_corner(float gain, std::size_t twa_point, std::size_t tws_point) {
    const bool twa_plateau = twa_point == 2 || twa_point == 3;
    const bool tws_plateau = tws_point == 2 || tws_point == 3;
    return twa_plateau && tws_plateau ? gain : 1.0f;
}

float apply_cap(const Boat& boat, float speed, bool cap) {
    if (cap && boat.max_speed && speed > *boat.max_speed) return *boat.max_speed;
    return speed;
}

Sail sail_of(std::uint8_t id) {
    const auto sail = sail_from_id(id);
    // Ids reach this point as plain numbers; 0 must be handled by the caller beforehand, since it
    // is no sail here.
    expect(sail.has_value(), "a sail id outside 1 to 7");
    return *sail;
}

}  // namespace

float fold_twa(float twa) {
    if (std::fabs(twa) <= 180.0f) return std::fabs(twa);
    // fmod keeps the sign of its input, hence the shift: -190 stays -190, becomes 170 and is kept,
    // while 270 is mirrored to 90.
    float r = std::fmod(twa, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r > 180.0f) r = 360.0f - r;
    return std::fabs(r);
}

AxisBracket bracket_axis(std::span<const float> axis, float value) {
    for (std::size_t k = 0; k < axis.size(); ++k) {
        // Written as a negated >= so that a NaN, which fails every comparison, stops at the first
        // point with weight 0. On an axis 0, 10, 20 the value 12 stops at k = 2 with weight 0.2,
        // and 10 itself gives k = 2 with weight 0. The axis needs at least two rising points,
        // because callers read index - 1.
        if (!(value >= axis[k])) {
            if (k == 0) return {1, 0.0f};
            return {k, (value - axis[k - 1]) / (axis[k] - axis[k - 1])};
        }
    }
    return {axis.size() - 1, 1.0f};
}

float table_speed(const Boat& boat, Sail sail, const AxisBracket& twa, const AxisBracket& tws) {
    const std::size_t k = twa.index;
    const std::size_t l = tws.index;
    // The cells at k - 1 and l - 1 are read below, and an unsigned index of 0 would wrap round.
    expect(k >= 1 && l >= 1, "a bracket before the first cell of a speed table");
    const float w = twa.weight;
    const float v = tws.weight;
    const float s11 = boat.table_cell(sail, k, l);
    const float s01 = boat.table_cell(sail, k - 1, l);
    const float s10 = boat.table_cell(sail, k, l - 1);
    const float s00 = boat.table_cell(sail, k - 1, l - 1);
    // The game's own grouping: the sum is not reordered.
    return w * s11 * v + ((1.0f - w) * s01 * v + (s10 * w * (1.0f - v) + s00 * (1.0f - w) * (1.0f - v)));
}

float foil_factor(const Boat& boat, float twa, float tws, Options options) {
    if ((options & kOptionFoil) == 0) return 1.0f;
    // With a gain of 1 every corner is 1, so the blend is skipped and the factor is exactly 1,
    // with no rounding.
    if (boat.foil_gain == 1.0f) return 1.0f;
    const AxisBracket a = foil_segment(boat.foil_twa_points, fold_twa(twa));
    const AxisBracket t = foil_segment(boat.foil_tws_points, std::fabs(tws));
    const std::size_t i = a.index;
    const std::size_t j = t.index;
    const float x = a.weight;
    const float u = t.weight;
    const float g = boat.foil_gain;
    const float A = foil_corner(g, i - 1, j - 1);
    const float B = foil_corner(g, i, j - 1);
    const float C = foil_corner(g, i - 1, j);
    const float D = foil_corner(g, i, j);
    // A bilinear blend of the four corners. With gain 1.04, the angle halfway up segment 2 (x =
    // 0.5) and the wind in segment 3, A and C are 1, B and D are 1.04, and the factor is 1.02.
    return A * (1.0f - x) * (1.0f - u) + (1.0f - u) * (x * B) + (1.0f - x) * C * u + D * x * u;
}

float speed_factor(const Boat& boat, float foil, Options options) {
    const float hull = (options & kOptionHull) != 0 ? boat.hull_polish_gain : 1.0f;
    // TableGrid::speed_factors multiplies in this same order; regrouping only one of them could
    // make the dense tables differ from boat_speed in the last bit.
    return hull * foil * boat.speed_ratio;
}

SailSpeeds sail_speeds(const Boat& boat, float twa, float tws, Options options, bool cap) {
    const float a = fold_twa(twa);
    const float t = std::fabs(tws);
    const AxisBracket ba = bracket_axis(boat.twa, a);
    const AxisBracket bt = bracket_axis(boat.tws, t);
    SailSpeeds out;
    out.foil = foil_factor(boat, a, t, options);
    const float factor = speed_factor(boat, out.foil, options);
    for (std::size_t i = 0; i < kSailCount; ++i) {
        const Sail sail = static_cast<Sail>(i + 1);
        out.raw[i] = table_speed(boat, sail, ba, bt) * factor;
        out.speeds[i] = apply_cap(boat, out.raw[i], cap);
    }
    out.allowed = allowed_sails(options);
    return out;
}

BoatSpeed boat_speed(const Boat& boat, float twa, float tws, Options options, std::uint8_t sail, bool cap) {
    const float a = fold_twa(twa);
    const float t = std::fabs(tws);
    const AxisBracket ba = bracket_axis(boat.twa, a);
    const AxisBracket bt = bracket_axis(boat.tws, t);
    BoatSpeed out;
    out.foil = foil_factor(boat, a, t, options);
    const float factor = speed_factor(boat, out.foil, options);

    float table = 0.0f;
    if (sail != 0) {
        out.sail = sail_of(sail);
        table = table_speed(boat, out.sail, ba, bt);
    } else {
        const SailMask allowed = allowed_sails(options);
        for (std::size_t i = 0; i < kSailCount; ++i) {
            const Sail s = static_cast<Sail>(i + 1);
            if ((allowed & sail_bit(s)) == 0) continue;
            const float v = table_speed(boat, s, ba, bt);
            // Table speeds are compared without the factor, which is the same for every sail at
            // this point. Strictly greater keeps the lower id on a tie, and if nothing beats 0 the
            // sail stays Jib at speed 0.
            if (v > table) {
                table = v;
                out.sail = s;
            }
        }
    }
    out.raw = table * factor;
    out.capped = cap && boat.max_speed && out.raw > *boat.max_speed;
    out.speed = out.capped ? *boat.max_speed : out.raw;
    // Uses the speed after the cap, and is negative downwind: 10 at 120 degrees gives about -5.
    out.vmg = std::cos(a * geometry::kDegToRadF32) * out.speed;
    return out;
}

SailChoice sail_choice(const Boat& boat, std::uint8_t current, float twa, float tws, Options options, bool cap) {
    const SailSpeeds speeds = sail_speeds(boat, twa, tws, options, cap);
    SailChoice out;
    float best_raw = 0.0f;
    for (std::size_t i = 0; i < kSailCount; ++i) {
        const Sail s = static_cast<Sail>(i + 1);
        if ((speeds.allowed & sail_bit(s)) == 0) continue;
        // Capped speeds would hide the order: with a cap of 28, raw speeds of 30 and 32 both
        // become 28, yet the second is the best sail.
        if (speeds.raw[i] > best_raw) {
            best_raw = speeds.raw[i];
            out.best = s;
            out.best_speed = speeds.speeds[i];
        }
    }
    // With nothing set there is no change to report, so changed and bad stay false.
    if (current == 0) {
        out.sail = out.best;
        out.current_speed = out.best_speed;
        return out;
    }
    const Sail now = sail_of(current);
    // A sail the options do not allow counts as speed 0 and is replaced whatever the thresholds
    // say.
    if ((speeds.allowed & sail_bit(now)) == 0) {
        out.sail = out.best;
        out.current_speed = 0.0f;
        out.changed = true;
        out.bad = true;
        return out;
    }
    out.current_speed = speeds.speeds[sail_index(now)];
    out.sail = now;
    if (now == out.best) return out;
    // Both limits are ratios to the current speed: with change_above at 1.02 and a current speed
    // of 10, the best sail must exceed 10.2 before it is taken. The two tests are independent, so
    // a sail can be marked bad without being changed, or the reverse, as the boat's limits decide.
    out.bad = out.best_speed > boat.bad_above * out.current_speed;
    out.changed = out.best_speed > boat.change_above * out.current_speed;
    if (out.changed) out.sail = out.best;
    return out;
}

}  // namespace mrv::boat
