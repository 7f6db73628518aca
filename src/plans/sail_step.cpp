/*
 * Sails one boat through time in sub-steps and records a point after each, the start point first.
 * The orders are first turned into a list sorted by the minute they take effect; the loop then
 * applies the orders that are due, picks the end of the sub-step, samples the wind once at its
 * start and lets the search code sail the piece. The end state of one sub-step is the start of the
 * next. Steering and sail mode carry over between sub-steps until an order or the reset of a set
 * sail changes them.
 */
#include "plans/sail_step.hpp"

#include <algorithm>
#include <cmath>

#include "base/fatal.hpp"
#include "search/maneuver_costs.hpp"
#include "search/sail_piece.hpp"

namespace mrv::plans {
namespace {

struct TimedOrder {
    double effective = 0;  // seconds since 1970, on a whole minute
    ProgramOrder order;
};

// Whole minutes: an order takes effect on the minute after it is given, or on its own minute
// when given less than 1e-9 minute after it.
double effective_time(double time) { return 60.0 * std::ceil(time / 60.0 - 1e-9); }

std::vector<TimedOrder> timed_orders(std::span<const ProgramOrder> orders) {
    std::vector<TimedOrder> out;
    out.reserve(orders.size());
    for (const ProgramOrder& o : orders) {
        const double t = effective_time(o.time);
        // A NaN time would break the ordering the sort relies on, and since it never compares as
        // due it would also hold up the orders behind it.
        if (!std::isnan(t)) out.push_back({t, o});
    }
    // Stable, so orders that fall on the same minute keep the caller's order and the later one
    // wins.
    std::stable_sort(out.begin(), out.end(),
                     [](const TimedOrder& a, const TimedOrder& b) { return a.effective < b.effective; });
    return out;
}

}  // namespace

SailRun sail_step(const search::BoatSetup& setup, const wind::WindSource& wind, const search::SailState& start,
                  search::OrderKind kind, double value, std::span<const ProgramOrder> orders, double end,
                  double grid_step) {
    expect(grid_step > 0.0, "a sail run on a time grid that is not above 0");
    const std::vector<TimedOrder> timed = timed_orders(orders);
    const std::uint8_t default_mode =
        (setup.options & boat::kOptionAutosail) != 0 ? search::kSailModeAuto : search::kSailModeKeep;

    SailRun run;
    run.points.push_back({std::nullopt, start, 0, 0, 0, 0});
    search::SailState state = start;
    std::uint8_t mode = default_mode;
    std::size_t next = 0;

    while (state.time < end - 1e-6) {
        const double time = state.time;
        // Orders dated before the start are all applied on the first pass, oldest first. The 1e-6
        // s slack lets an order count as due when the last sub-step ended on its minute but for
        // rounding.
        for (; next < timed.size() && timed[next].effective <= time + 1e-6; ++next) {
            const ProgramOrder& o = timed[next].order;
            if (o.kind == search::OrderKind::heading) {
                kind = search::OrderKind::heading;
                value = o.value;
            } else if (o.kind == search::OrderKind::twa) {
                kind = search::OrderKind::twa;
                value = o.value;
            }
            if (o.sail >= 1 && o.sail <= search::kSailModeAuto) mode = o.sail;
        }

        // The next grid line strictly ahead: with a step of 60, time 90 gives 120 and time 120
        // gives 180. Orders left in the list and `end` both lie more than 1e-6 s ahead here, so
        // cutting to them still leaves dt positive.
        double sub_end = grid_step * (std::floor((time + 1e-6) / grid_step) + 1.0);
        if (next < timed.size()) sub_end = std::min(sub_end, timed[next].effective);
        sub_end = std::min(sub_end, end);
        const double dt = sub_end - time;

        const auto w = wind::wind_source_sample(wind, state.lat, state.lon, time);
        if (!w) {
            run.error = w.error().message();
            return run;
        }
        const search::ManeuverCosts costs = search::maneuver_costs(setup, state, w->twd, w->tws);
        const search::StepResult r = search::sail_piece(setup, costs, kind, value, mode, dt);
        // A set sail holds for one sub-step, then the default choice takes over again.
        if (mode >= 1 && mode <= boat::kSailCount) mode = default_mode;

        state = r.end;
        // The wind stored is the one at the start of the sub-step, while the state is the one at
        // its end.
        run.points.push_back({*w, state, r.speed, r.distance, r.penalty_added, r.maneuvers});
    }
    return run;
}

}  // namespace mrv::plans
