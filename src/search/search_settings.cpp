/*
 * Derives changed copies of a search's settings, leaving the original as it was. One method builds
 * the time-step schedule from a request's tiers and fails at the first bad one, one rescales the
 * sector counts to a new maximum, and one divides step lengths and angle spacings by a factor.
 */
#include "search/search_settings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "base/saturating.hpp"
#include "base/text_forms.hpp"

namespace mrv::search {
namespace {

// Exact comparison works because the allowed lengths are whole numbers, which a double holds
// exactly; NaN equals none of them and is refused.
bool is_allowed_step(double minutes) {
    return std::ranges::find(kAllowedStepMinutes, minutes) != std::end(kAllowedStepMinutes);
}

}  // namespace

Result<SearchSettings> SearchSettings::with_steps(std::span<const RequestedTier> tiers) const {
    if (tiers.empty() || tiers.size() > 8) return fail("steps: 1 to 8 tiers");
    std::vector<StepTier> out;
    out.reserve(tiers.size());
    double previous_end = 0;
    for (std::size_t i = 0; i < tiers.size(); ++i) {
        const auto& t = tiers[i];
        if (!is_allowed_step(t.step_minutes)) {
            return fail(
                "steps: {} minutes is not a step (1 to 60 minutes dividing an hour, or 2, 3, 4, 6, 8 or 12 hours)",
                plain_number(t.step_minutes));
        }
        double until = std::numeric_limits<double>::infinity();
        if (t.end_hours) {
            const double end = *t.end_hours * 3600.0;
            // previous_end starts at 0, so a first tier that ends at 0 h or earlier is refused
            // too.
            if (!std::isfinite(*t.end_hours) || !(end > previous_end)) {
                return fail("steps: the tiers' ends must increase ({} h)", plain_number(*t.end_hours));
            }
            until = end;
            previous_end = end;
        } else if (i + 1 != tiers.size()) {
            return fail("steps: only the last tier may be open-ended");
        }
        out.push_back({until, t.step_minutes * 60.0});
    }
    SearchSettings copy = *this;
    copy.steps = std::move(out);
    return copy;
}

SearchSettings SearchSettings::with_max_sectors(std::uint64_t max) const {
    // From the defaults, a max of 3000 gives ratio 0.5: sectors go from 1440 to 720 and growth
    // from 40 to 20. A stored maximum of 0 divides as 1.
    const double ratio = static_cast<double>(max) / static_cast<double>(max_sectors == 0 ? 1 : max_sectors);
    SearchSettings copy = *this;
    copy.sectors =
        std::min(max, std::max<std::uint64_t>(1, saturating_u64(std::round(static_cast<double>(sectors) * ratio))));
    copy.sector_growth =
        std::max<std::uint64_t>(1, saturating_u64(std::round(static_cast<double>(sector_growth) * ratio)));
    copy.max_sectors = max;
    return copy;
}

SearchSettings SearchSettings::refined(double factor) const {
    SearchSettings copy = *this;
    // Each tier's end stays, so the schedule still switches at the same elapsed times.
    for (auto& tier : copy.steps) tier.step /= factor;
    copy.first_step /= factor;
    copy.twa_step /= factor;
    copy.fine_step /= factor;
    copy.substep /= factor;
    return copy;
}

}  // namespace mrv::search
