/*
 * Works out when a stage ends and how finely it is divided. A tier gives the step, aligned_next
 * puts the end on a multiple of it, and night_boundary can pull that end forward to a window edge.
 * From the resulting times come the sector count, the pieces and the night flags. The functions
 * hold no state, and times closer than a microsecond count as equal.
 */
#include "search/internal/stage_loop_steps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fatal.hpp"

namespace mrv::route {
namespace {

constexpr double kMargin = 1e-6;
constexpr double kDefaultStep = 1'800;

// A count from a non-negative double, saturating: NaN and negatives give 0.
std::uint64_t saturating_count(double x) {
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // gives 0.
    if (!(x > 0)) return 0;
    // The constant is 2^64: converting a double that large to a 64-bit integer is undefined, so it
    // is caught before the cast.
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                       : a * b;
}

}  // namespace

double tier_step(std::span<const StepTier> tiers, double elapsed) {
    if (tiers.empty()) return kDefaultStep;
    for (const StepTier& tier : tiers) {
        // An elapsed time equal to a tier's end belongs to the next tier: with ends at 3600 and
        // 7200, 3600 takes the second.
        if (tier.until > elapsed) return tier.step;
    }
    return tiers.back().step;
}

double next_multiple(double t, double step) {
    // A step that is not positive would never move the search on.
    expect(step > 0, "stage loop: a time step that is not positive");
    // With a step of 3600, t = 5400 gives 7200. The margin makes a t just short of 7200 count as
    // on it and go to 10800, which avoids a sliver of a stage.
    const double next = std::floor((t + kMargin) / step) * step + step;
    // A step below the clock's resolution at t would leave it where it is: move on at least that.
    return next > t ? next : std::nextafter(t, std::numeric_limits<double>::infinity());
}

double aligned_next(double t, double start_time, double tier, const SearchSettings& settings, double limit) {
    const bool first = t <= start_time + kMargin && settings.first_step > 0;
    const double next = next_multiple(t, first ? settings.first_step : tier);
    // The limit is applied last, so the final stage may end off the grid.
    return std::min(next, limit);
}

double night_boundary(std::span<const NightWindow> windows, double t, double next) {
    double out = next;
    for (const NightWindow& w : windows) {
        for (double edge : {w.start, w.end}) {
            // Comparing with out as well keeps the earliest edge whatever the order of the
            // windows: edges at 3000 and 1200 inside a stage from 0 to 3600 give 1200.
            if (edge > t + kMargin && edge < next - kMargin && edge < out) out = edge;
        }
    }
    return out;
}

std::uint64_t stage_sectors(const SearchSettings& settings, std::uint64_t isochrones, double effective_step) {
    std::uint64_t sectors = std::min(
        settings.max_sectors, saturating_add(settings.sectors, saturating_mul(isochrones, settings.sector_growth)));
    // The scaling follows the max_sectors cap, so the result can reach four times that cap. With
    // sector_step 1800, a 600 s step triples the sectors, while a 300 s step would ask for six
    // times and gets four.
    if (settings.sector_step - kMargin > effective_step && settings.sector_step > 0 && effective_step > 0) {
        const double factor = std::min(settings.sector_step / effective_step, 4.0);
        sectors = saturating_count(std::round(factor * double(sectors)));
    }
    return sectors;
}

StagePieces stage_pieces(double step, double substep) {
    if (substep > 0 && step > substep + kMargin) {
        // 1000 s at a substep of 300 gives 4 pieces of 250 s. Taking off 1e-9 stops rounding noise
        // in an exact ratio from adding a piece.
        const std::uint64_t n = std::max<std::uint64_t>(1, saturating_count(std::ceil(step / substep - 1e-9)));
        return {n, step / double(n)};
    }
    return {1, step};
}

NightFlags night_flags(const std::optional<NightRule>& night, double t, double next, std::uint64_t isochrones,
                       bool start_order_none) {
    NightFlags flags;
    if (!night || night->windows.empty() || (isochrones == 0 && start_order_none)) return flags;
    for (const NightWindow& w : night->windows) {
        if (!(w.start + kMargin < t && t < w.end - kMargin)) continue;
        flags.in_night = true;
        flags.limits_orders = night->orders.has_value();
        flags.orders = night->orders.value_or(0);
        flags.ends_inside = w.end - kMargin > next;
        break;
    }
    // An allowance of 2 gives 3 levels, for 0, 1 or 2 orders. If the window closes by the stage's
    // end, one level remains.
    if (flags.in_night && flags.ends_inside && flags.limits_orders) flags.levels = std::uint64_t(flags.orders) + 1;
    return flags;
}

}  // namespace mrv::route
