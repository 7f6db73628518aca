/*
 * Builds a Boat from a polar payload. build_boat checks the payload, then copies its tables,
 * limits, foil and winch figures, narrowing them from double to float and filling gaps in the
 * winch data with defaults. Sail tables are flattened row by row, which is the layout that
 * table_cell indexes.
 */
#include "boat/boat.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fatal.hpp"
#include "boat/stamina_coefficient.hpp"

namespace mrv::boat {
namespace {

// 300 seconds at a ratio of 0.5, for payloads without standard flat figures.
constexpr FlatTimer kDefaultFlatTimer{300, 0.5f};

std::optional<PenaltyCurve> penalty_curve(const std::optional<WinchCurve>& curve) {
    if (!curve) return std::nullopt;
    // The high-wind speed ratio is not kept: the low-wind one holds at every wind.
    return PenaltyCurve{static_cast<float>(curve->lw.timer), static_cast<float>(curve->hw.timer),
                        static_cast<float>(curve->lw.ratio)};
}

// Each missing flat value falls back on its own, pro to standard and standard to the default. With
// only std_timer_sec given as 200, both flat timers become 200 seconds at 0.5. The curves have no
// such fallback and stay empty.
ManeuverRule maneuver_rule(const WinchManeuver& m) {
    ManeuverRule rule;
    rule.standard = penalty_curve(m.standard);
    rule.pro = penalty_curve(m.pro);
    rule.flat_standard.seconds = m.std_timer_sec ? static_cast<float>(*m.std_timer_sec) : kDefaultFlatTimer.seconds;
    rule.flat_standard.speed = m.std_ratio ? static_cast<float>(*m.std_ratio) : kDefaultFlatTimer.speed;
    rule.flat_pro.seconds = m.pro_timer_sec ? static_cast<float>(*m.pro_timer_sec) : rule.flat_standard.seconds;
    rule.flat_pro.speed = m.pro_ratio ? static_cast<float>(*m.pro_ratio) : rule.flat_standard.speed;
    return rule;
}

// One missing piece is enough: a wind bound, or the standard curve of any of the three maneuvers.
// Missing pro curves do not count here; build_boat refuses them when the boat is not legacy.
bool is_legacy(const PayloadWinch& w) {
    return !w.lws || !w.hws || !w.tack.standard || !w.gybe.standard || !w.sail_change.standard;
}

// 0, low - ramp, low, high, high + ramp, +inf; sums and differences in f64, then rounded.
std::array<float, 6> foil_points(double low, double high, double ramp) {
    // For low 80, high 160 and ramp 10 this gives 0, 70, 80, 160, 170 and +inf.
    return {0.0f,
            static_cast<float>(low - ramp),
            static_cast<float>(low),
            static_cast<float>(high),
            static_cast<float>(high + ramp),
            std::numeric_limits<float>::infinity()};
}

std::vector<float> to_f32(const std::vector<double>& values) {
    std::vector<float> out;
    out.reserve(values.size());
    for (double v : values) out.push_back(static_cast<float>(v));
    return out;
}

}  // namespace

float Boat::table_cell(Sail sail, std::size_t r, std::size_t c) const {
    const std::size_t s = sail_index(sail);
    expect(s < sails.size(), "a sail id outside the boat's tables");
    expect(r < twa.size() && c < tws.size(), "a cell outside the boat's speed table");
    // Rows are wind angles and columns wind speeds: with 20 speeds, row 2 and column 3 lie at 43.
    return sails[s][r * tws.size() + c];
}

// Rows are joined without padding, so table_cell finds the right cell only if each row is as long
// as the wind speed axis.
std::vector<float> flatten_sail_table(const PayloadSail& sail) {
    std::vector<float> out;
    for (const std::vector<double>& row : sail.speed) {
        for (double v : row) out.push_back(static_cast<float>(v));
    }
    return out;
}

// Starts from 0 and skips NaN, so tables without a positive speed give 0. The maximum is taken in
// double and rounded once.
float max_table_speed(const PolarPayload& polar) {
    double top = 0;
    for (const PayloadSail& sail : polar.sails) {
        for (const std::vector<double>& row : sail.speed) {
            for (double v : row) {
                if (!std::isnan(v) && v > top) top = v;
            }
        }
    }
    return static_cast<float>(top);
}

// The boat takes over entry, polar_text and game_rules, while polar is only read. game_rules must
// not be null, as it is dereferenced for the stamina coefficient. Both refusals come before the
// boat is allocated.
Result<BoatPtr> build_boat(BoatEntry entry, const PolarPayload& polar, JsonText polar_text,
                           std::shared_ptr<const GameRules> game_rules) {
    if (auto checked = check_polar(polar); !checked) return fail(std::move(checked.error()));
    const PayloadWinch& winch = polar.winch;
    const bool legacy = is_legacy(winch);
    if (!legacy && (!winch.tack.pro || !winch.gybe.pro || !winch.sail_change.pro)) {
        return fail("current format without std and pro timers");
    }

    auto boat = std::make_shared<Boat>();
    std::vector<const PayloadSail*> by_id;
    by_id.reserve(polar.sails.size());
    for (const PayloadSail& s : polar.sails) by_id.push_back(&s);
    // Slots follow rising id whatever the payload's order: ids 3, 1, 2 go to slots 2, 0, 1.
    // Sorting pointers leaves the payload untouched and copies no tables.
    std::ranges::stable_sort(by_id, {}, &PayloadSail::id);
    for (std::size_t i = 0; i < by_id.size(); ++i) boat->sails[i] = flatten_sail_table(*by_id[i]);

    const StaminaCoefficient stamina = stamina_coefficient(*game_rules, entry);
    boat->stamina_coefficient = static_cast<float>(stamina.value);
    boat->stamina_source = std::string(stamina.source);
    boat->stamina_coefficient_known = stamina.source != kStaminaAssumed;

    boat->top_table_speed = max_table_speed(polar);
    boat->label = polar.label;
    boat->polar_id = polar.polar_id;
    boat->twa = to_f32(polar.twa);
    boat->tws = to_f32(polar.tws);
    boat->speed_ratio = static_cast<float>(polar.global_speed_ratio);
    boat->ice_speed_ratio = static_cast<float>(polar.ice_speed_ratio);
    // Stays empty when the payload has no limit, and best_vmg then applies no cap.
    if (polar.max_speed) boat->max_speed = static_cast<float>(*polar.max_speed);
    boat->change_above = static_cast<float>(polar.auto_sail_change_tolerance);
    boat->bad_above = static_cast<float>(polar.bad_sail_tolerance);

    const PayloadFoil& foil = polar.foil;
    boat->foil_gain = static_cast<float>(foil.ratio);
    boat->foil_twa_points = foil_points(foil.twa_min, foil.twa_max, foil.twa_merge);
    boat->foil_tws_points = foil_points(foil.tws_min, foil.tws_max, foil.tws_merge);
    boat->foil_twa = {static_cast<float>(foil.twa_min), static_cast<float>(foil.twa_max)};
    boat->foil_twa_ramp = static_cast<float>(foil.twa_merge);
    boat->foil_tws = {static_cast<float>(foil.tws_min), static_cast<float>(foil.tws_max)};
    boat->foil_tws_ramp = static_cast<float>(foil.tws_merge);
    boat->hull_polish_gain = static_cast<float>(polar.hull_ratio);

    // Each bound falls back separately: lws 8 without hws gives 8 to 30. A boat that needs either
    // default is already legacy.
    boat->wind_range = {winch.lws ? static_cast<float>(*winch.lws) : 10.0f,
                        winch.hws ? static_cast<float>(*winch.hws) : 30.0f};
    boat->tack = maneuver_rule(winch.tack);
    boat->gybe = maneuver_rule(winch.gybe);
    boat->sail_change = maneuver_rule(winch.sail_change);
    boat->legacy = legacy;

    // Moved only now, because stamina_coefficient above still reads both entry and the game rules.
    boat->entry = std::move(entry);
    boat->game_rules = std::move(game_rules);
    boat->polar_text = std::make_shared<const JsonText>(std::move(polar_text));
    return BoatPtr(std::move(boat));
}

}  // namespace mrv::boat
