#pragma once
// The one record that tunes a route search. Times are seconds, angles degrees, distances
// nautical miles. The search reads it and never changes it.
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace mrv::search {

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
    std::optional<double> lat_min;  // degrees: the search box's southern limit; none stands for -89
    std::optional<double> lat_max;  // degrees: its northern limit; none stands for 89
    // The time-step schedule: seconds of step by seconds since the search's time origin.
    std::vector<StepTier> steps = {{21'600, 600}, {86'400, 1'200}, {std::numeric_limits<double>::infinity(), 3'600}};
    double first_step = 600;  // seconds: the first stage ends on a multiple of this; 0 follows the tiers
    double twa_step = 5;  // degrees between the coarse TWAs a state tries
    double fine_step = 1;  // degrees between the fine TWAs near the range's ends and the TWA sailed
    double fine_span = 5;  // degrees each side those fine TWAs cover
    std::uint64_t sectors = 1'440;  // sectors of a full turn at the first stage
    std::uint64_t sector_growth = 40;  // sectors added per isochrone computed
    std::uint64_t max_sectors = 6'000;  // the most sectors of a full turn
    double sector_step = 600;  // seconds: stages with a shorter step get up to 4 times more sectors
    std::uint64_t labels = 1;  // states a cell keeps (1 to 255)
    double tolerance = 1.0;  // stamina points a state may lack and still beat one of less progress
    double fan = 110;  // degrees each side of a leg's axis where states are kept
    double box_margin = 20;  // degrees of latitude and longitude added around the start and the marks
    double substep = 3'600;  // seconds: a longer step is sailed in pieces of at most this
    double order_cost = 0.05;  // NM of progress each order given costs a state
    double pass_grace = 14'400;  // seconds a leg's states go on after one crosses its mark
    double reach_grace = 86'400;  // seconds they go on after one first reaches it
    double mark_step = 300;  // seconds: the step near a mark while tiers are longer; 0 never
    double mark_hold = 3'600;  // seconds the mark step holds after the mark is reached
    bool tack_key = true;  // cells keep the two tacks apart
    bool sail_by_table = true;  // a state may change to the speed table's best sail
    bool sail_table_flag = false;  // that change is tried beside keeping the sail, not instead of it
    bool midpoint = true;  // steps over ten minutes read the wind at their middle
    bool whole_degrees = true;  // TWAs and the direct heading are rounded to whole degrees
    bool finish_distance = true;  // the last waypoint leg's progress folds back beyond the finish
    bool course = true;  // with several marks, first try one search over all of them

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

}  // namespace mrv::search
