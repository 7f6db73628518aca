/*
 * Applies the values a request gives to a copy of the settings, in an order that matters: the
 * steps are replaced before they are refined, and the sector limit is set before the count is held
 * to it. The first refused value ends the work with an error, and the caller's settings stay as
 * they were.
 */
#include "api/routes/settings_request.hpp"

#include <algorithm>

#include "search/search_input.hpp"

namespace mrv::api {

Result<search::SearchSettings> apply_settings_request(search::SearchSettings s, const SettingsRequest& r) {
    if (r.steps) {
        auto stepped = s.with_steps(*r.steps);
        if (!stepped) return fail("settings.{}", stepped.error().message());
        s = std::move(*stepped);
    }
    if (r.refine) {
        // Written so that NaN fails too.
        if (!(*r.refine >= 0.25 && *r.refine <= 8)) return fail("settings.refine: 0.25 to 8");
        // Works on the steps just set, so a request may give both.
        s = s.refined(*r.refine);
    }
    if (r.max_sectors) s = s.with_max_sectors(std::clamp(*r.max_sectors, search::kMinSectors, search::kMaxSectors));
    // The current count is clamped too when the request gives none; a max_sectors below the
    // least cannot come from a request, but must not make the clamp's bounds cross.
    s.sectors =
        std::clamp(r.sectors.value_or(s.sectors), search::kMinSectors, std::max(search::kMinSectors, s.max_sectors));
    // A request for 0 labels gets 1.
    s.labels = std::clamp<std::uint64_t>(r.labels.value_or(s.labels), 1, search::kMaxLabels);
    if (r.tack_key) s.tack_key = *r.tack_key;
    s.fan = std::clamp(r.fan.value_or(s.fan), search::kMinFan, search::kMaxFan);
    if (r.box_margin) {
        if (!(*r.box_margin >= 1 && *r.box_margin <= 180)) return fail("settings.boxMargin: 1 to 180 degrees");
        s.box_margin = *r.box_margin;
    }
    // Assigned even when absent, so a request without limits clears those the settings held.
    s.lat_min = r.lat_min;
    s.lat_max = r.lat_max;
    if (r.substep_minutes) {
        const double m = *r.substep_minutes;
        // Minutes in, seconds kept: 10 becomes 600. 0.5 is refused, being neither 0 nor at least
        // 1.
        if (!(m == 0 || (m >= 1 && m <= 720))) return fail("settings.substep: 0 (none) or 1 to 720 minutes");
        s.substep = m * 60.0;
    }
    if (r.order_cost) {
        if (!(*r.order_cost >= 0 && *r.order_cost <= 5)) return fail("settings.orderCost: 0 to 5 NM");
        s.order_cost = *r.order_cost;
    }
    if (r.whole_degrees) s.whole_degrees = *r.whole_degrees;
    if (r.course) s.course = *r.course;
    if (r.midpoint) s.midpoint = *r.midpoint;
    if (r.mark_step_minutes) {
        const double m = *r.mark_step_minutes;
        // Unlike the substep, fractions below one minute pass: 0.5 becomes 30 seconds.
        if (!(m >= 0 && m <= 60)) return fail("settings.markStep: 0 (the schedule's steps) to 60 minutes");
        s.mark_step = m * 60.0;
    }
    return s;
}

}  // namespace mrv::api
