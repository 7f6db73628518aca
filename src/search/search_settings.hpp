#pragma once
// The one record that tunes a route search. Times are seconds, angles degrees, distances
// nautical miles. The search reads it and never changes it.
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace mrv::route {

// A tier of the time-step schedule: `step` applies while the time elapsed since the search's
// time origin is below `until` (+inf for an open tier); past the last tier its step goes on.
struct StepTier {
    double until;
    double step;

    friend bool operator==(const StepTier&, const StepTier&) = default;
};

// A tier as a route request writes it: the end in hours (none for an open tier) and the step
// in minutes.
struct RequestedTier {
    std::optional<double> end_hours;
    double step_minutes;
};

// The allowed step lengths, in minutes: the divisors of an hour, and 2, 3, 4, 6, 8, 12 hours.
inline constexpr double kAllowedStepMinutes[] = {1,  2,  3,  4,   5,   6,   10,  12,  15,
                                                 20, 30, 60, 120, 180, 240, 360, 480, 720};

struct SearchSettings {
    std::optional<double> lat_min;  // none stands for -89
    std::optional<double> lat_max;  // none stands for 89
    std::vector<StepTier> steps = {
        {21'600, 600}, {86'400, 1'200}, {std::numeric_limits<double>::infinity(), 3'600}};
    double first_step = 600;
    double twa_step = 5;
    double fine_step = 1;
    double fine_span = 5;
    std::uint64_t sectors = 1'440;
    std::uint64_t sector_growth = 40;
    std::uint64_t max_sectors = 6'000;
    double sector_step = 600;
    std::uint64_t labels = 1;
    double tolerance = 1.0;
    double fan = 110;
    double box_margin = 20;
    double substep = 3'600;
    double order_cost = 0.05;
    double pass_grace = 14'400;
    double reach_grace = 86'400;
    double mark_step = 300;
    double mark_hold = 3'600;
    bool tack_key = true;
    bool sail_by_table = true;
    bool sail_table_flag = false;
    bool midpoint = true;
    bool whole_degrees = true;
    bool finish_distance = true;
    bool course = true;

    // The defaults above (three tiers).
    static SearchSettings defaults() { return {}; }

    // A copy whose schedule is the given tiers in seconds; refuses 0 or more than 8 tiers, a
    // step that is not allowed, ends that do not increase and an open tier before the last.
    [[nodiscard]] Result<SearchSettings> with_steps(std::span<const RequestedTier> tiers) const;

    // A copy with max_sectors = max, and sectors and sector_growth scaled by the same ratio.
    [[nodiscard]] SearchSettings with_max_sectors(std::uint64_t max) const;

    // A copy with every time step and angle spacing divided by the factor.
    [[nodiscard]] SearchSettings refined(double factor) const;

    friend bool operator==(const SearchSettings&, const SearchSettings&) = default;
};

}  // namespace mrv::route
