/*
 * Decides whether a polar model is usable before a boat is built from it. check_polar goes from
 * the axes to the sail tables, then to the constants and last to the maneuver timers, and stops at
 * the first failure. The order matters, because later tests index and dereference on the strength
 * of earlier ones. The timers are judged by one of two sets of rules, depending on whether the
 * model has the wind thresholds and all the standard curves.
 */
#include "boat/payload.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/text_forms.hpp"
#include "boat/sail.hpp"

namespace mrv::boat {
namespace {

// Every test is written so that a NaN fails it: a comparison with a NaN is false.
Result<void> check_axis(std::string_view name, const std::vector<double>& axis) {
    // front() needs a non-empty axis; check_polar has already required two values.
    if (!(axis.front() == 0)) return fail("the {} axis must start at 0, not {}", name, plain_number(axis.front()));
    for (std::size_t i = 1; i < axis.size(); ++i) {
        if (!(axis[i] > axis[i - 1])) {
            return fail("the {} axis is not strictly increasing: {}", name, number_list(axis));
        }
    }
    // A NaN has already failed the tests above, so what is left to catch is an infinite last
    // value: 0, 10, inf is strictly increasing.
    for (double v : axis) {
        if (!std::isfinite(v)) return fail("the {} axis has a non-finite value", name);
    }
    return {};
}

Result<void> check_sail(const PayloadSail& sail, const PolarPayload& polar) {
    // The dereference relies on check_polar having confirmed that the ids are exactly 1 to 7.
    const std::string_view expected = sail_variant(*sail_from_id(sail.id));
    if (sail.name != expected) {
        return fail("sail {} is named {}, expected {} (run the importer to normalise)", sail.id,
                    quoted_literal(sail.name), quoted_literal(expected));
    }
    // The row count must match before the loop below, which uses the row index to read polar.twa
    // for its messages.
    if (sail.speed.size() != polar.twa.size()) {
        return fail("sail {}: {} rows for {} twa values", sail.name, sail.speed.size(), polar.twa.size());
    }
    for (std::size_t r = 0; r < sail.speed.size(); ++r) {
        const std::vector<double>& row = sail.speed[r];
        if (row.size() != polar.tws.size()) {
            return fail("sail {}, twa {}: {} columns for {} tws values", sail.name, plain_number(polar.twa[r]),
                        row.size(), polar.tws.size());
        }
        for (double v : row) {
            if (!std::isfinite(v))
                return fail("sail {}, twa {}: a speed is not finite", sail.name, plain_number(polar.twa[r]));
        }
    }
    return {};
}

// One missing threshold or standard curve is enough to have the whole model judged as legacy. The
// pro curves play no part.
bool is_current_format(const PayloadWinch& w) {
    return w.lws && w.hws && w.tack.standard && w.gybe.standard && w.sail_change.standard;
}

}  // namespace

// The size test comes first because check_axis reads the first value and this function reads the
// last.
Result<void> check_polar(const PolarPayload& polar) {
    if (polar.twa.size() < 2 || polar.tws.size() < 2) {
        return fail("axes need at least two values (twa {}, tws {})", polar.twa.size(), polar.tws.size());
    }
    if (auto r = check_axis("twa", polar.twa); !r) return r;
    if (auto r = check_axis("tws", polar.tws); !r) return r;
    // The axis is strictly increasing by now, so its last value is its largest.
    if (!(polar.twa.back() <= 180)) return fail("the twa axis goes beyond 180°");

    if (polar.sails.size() != kSailCount) return fail("expected 7 sails, found {}", polar.sails.size());
    // The ids are sorted in a copy, so the sails may come in any order. With a repeated id, as in
    // 1, 2, 2, 4, 5, 6, 7, the third value is 2 where 3 is due, which reveals both the duplicate
    // and the gap.
    std::vector<unsigned> ids;
    for (const PayloadSail& s : polar.sails) ids.push_back(s.id);
    std::ranges::sort(ids);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != i + 1) return fail("sail ids must be 1 to 7, found [{}]", fmt::join(ids, ", "));
    }
    for (const PayloadSail& s : polar.sails) {
        if (auto r = check_sail(s, polar); !r) return r;
    }

    if (!(polar.global_speed_ratio > 0)) return fail("globalSpeedRatio must be positive");
    if (!(polar.hull_ratio >= 1 && polar.foil.ratio >= 1)) return fail("foil and hull ratios must be at least 1");
    // A ramp starts its merge width below the minimum: a twa_min of 80 with a merge of 10 starts
    // at 70, while a merge of 90 would start at -10 and is refused.
    if (!(polar.foil.twa_min - polar.foil.twa_merge >= 0 && polar.foil.tws_min - polar.foil.tws_merge >= 0)) {
        return fail("the foil ramps start below 0");
    }
    if (!(polar.bad_sail_tolerance >= 1 && polar.auto_sail_change_tolerance >= 1)) {
        return fail("sail tolerances must be at least 1");
    }
    if (polar.max_speed && !(*polar.max_speed > 0)) return fail("maxSpeed must be positive");

    const PayloadWinch& w = polar.winch;
    if (is_current_format(w)) {
        // Equal thresholds are refused too, so the range between them has a width.
        if (!(*w.hws > *w.lws)) return fail("winch.lws must be below winch.hws");
        return {};
    }
    // In a legacy model each maneuver needs its standard flat duration and ratio; the pro pair may
    // be absent.
    const std::pair<std::string_view, const WinchManeuver*> maneuvers[] = {
        {"tack", &w.tack}, {"gybe", &w.gybe}, {"sailChange", &w.sail_change}};
    for (const auto& [key, m] : maneuvers) {
        if (!m->std_timer_sec || !m->std_ratio) {
            return fail("legacy format: winch.{} lacks stdTimerSec or stdRatio", key);
        }
    }
    return {};
}

}  // namespace mrv::boat
