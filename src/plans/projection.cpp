/*
 * Sails a boat along a held heading, a held twa or a great circle and records a point for each
 * step it completes. Each pass of the loop in project picks the steering, samples the wind at the
 * current state, works out the maneuver costs, sails the piece, and then tests for arrival, land
 * and end time in that order. The end state of one step starts the next, so a great circle's
 * bearing is taken afresh each time while the other courses keep their value.
 */
#include "plans/projection.hpp"

#include <algorithm>
#include <cmath>

#include "base/fatal.hpp"
#include "boat/options.hpp"
#include "geometry/bearings.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"
#include "search/sail_piece.hpp"

namespace mrv::plans {
namespace {

// The order a step holds under the course: the great circle steers its initial bearing.
struct ProjectionSteering {
    search::OrderKind kind = search::OrderKind::heading;
    double value = 0;
    double to_target = 0;  // NM, the great circle's distance left
};

// The first step's twa, as the step will sail it.
double step_twa(const ProjectionSteering& s, double twd) {
    // A heading is turned into a signed twa: with the wind from 10 and a heading of 350, 10 - 350
    // = -340 wraps to 20.
    return s.kind == search::OrderKind::twa ? geometry::wrap180(s.value)
                                            : geometry::wrap180(twd - geometry::wrap360(s.value));
}

// The seconds into a step at which `distance` is covered: the penalised part first, at the
// ratio, then full speed.
double time_to_cover(double distance, const search::StepResult& r) {
    // At speed 12, ratio 0.5 and 300 s of penalty the slow part covers 0.5 NM. A distance of 0.25
    // NM then takes 150 s, and 1 NM takes 300 + 0.5 * 3600 / 12 = 450 s.
    const double slow = r.ratio * r.speed * r.penalty_inside / 3600.0;
    if (distance <= slow) return distance * 3600.0 / (r.ratio * r.speed);
    return r.penalty_inside + (distance - slow) * 3600.0 / r.speed;
}

}  // namespace

Projection project(const search::BoatSetup& setup, const wind::WindSource& wind, const land::LandIndex* land,
                   const search::SailState& start, bool autosail_start, bool auto_tack, const Course& course,
                   double end, double step) {
    expect(step > 0.0, "a projection on a time grid that is not above 0");
    Projection out;
    out.points.push_back({std::nullopt, start, 0, 0, 0, 0});
    // Negated so that a time that is not a number also returns the start alone instead of entering
    // the loop.
    if (!(start.time < end - 1e-6)) return out;

    const std::uint8_t mode =
        (setup.options & boat::kOptionAutosail) != 0 ? search::kSailModeAuto : search::kSailModeKeep;
    const GreatCircle* target = std::get_if<GreatCircle>(&course);
    search::SailState state = start;
    bool first = true;
    for (;;) {
        ProjectionSteering steer;
        if (const auto* h = std::get_if<HeldHeading>(&course)) {
            steer = {search::OrderKind::heading, h->heading, 0};
        } else if (const auto* t = std::get_if<HeldTwa>(&course)) {
            steer = {search::OrderKind::twa, t->twa, 0};
        } else {
            const double d = geometry::distance_nm(state.lat, state.lon, target->lat, target->lon);
            // Tested before the wind is read, so a boat already at the target arrives even where
            // there is no wind, and no point is added.
            if (d <= kArrivedNm) {
                out.end = ProjectionEnd::arrived;
                return out;
            }
            steer = {search::OrderKind::heading,
                     geometry::initial_bearing(state.lat, state.lon, target->lat, target->lon), d};
        }

        const auto w = wind::wind_source_sample(wind, state.lat, state.lon, state.time);
        if (!w) {
            out.end = ProjectionEnd::no_wind;
            return out;
        }
        search::ManeuverCosts costs = search::maneuver_costs(setup, state, w->twd, w->tws);

        if (first) {
            // The boat starts as it would be set up for the course: neither the sail it is
            // given nor the tack it is on counts as a maneuver.
            const double twa = step_twa(steer, w->twd);
            // These changes come after maneuver_costs has run, so they cost nothing, and they
            // touch only the state the step sails from: the start point already recorded keeps its
            // own sail and tack.
            if (autosail_start) costs.state.sail = boat::sail_id(setup.best_sail(twa, w->tws));
            // A twa of exactly 0 or 180 either way has no side, so the tack is then left as it is.
            if (auto_tack && twa > 0.0 && twa < 180.0) {
                costs.state.tack = true;
                costs.state.twa = twa;
            } else if (auto_tack && twa < 0.0 && twa > -180.0) {
                costs.state.tack = false;
                costs.state.twa = twa;
            }
            first = false;
        }

        // With a step of 600, a start at 1000 gives a first step of 200 s, ending at 1200. The
        // 1e-6 counts a time a hair below 1200 as 1200, so the next step ends at 1800 and no
        // sliver of a step is sailed.
        const double step_end = std::min(step * (std::floor((state.time + 1e-6) / step) + 1.0), end);
        const search::StepResult r =
            search::sail_piece(setup, costs, steer.kind, steer.value, mode, step_end - state.time);

        // The target test is needed because to_target is 0 for the other courses, which any step
        // would satisfy.
        if (target != nullptr && r.distance >= steer.to_target) {
            search::ProjectionPoint last{*w, r.end, r.speed, steer.to_target, r.penalty_added, r.maneuvers};
            last.state.time = state.time + time_to_cover(steer.to_target, r);
            last.state.lat = target->lat;
            last.state.lon = geometry::wrap_near(target->lon, state.lon);
            // Only the stretch up to the target is tested, so land beyond it does not stop an
            // arrival.
            if (land != nullptr && land->crosses(state.lat, state.lon, last.state.lat, last.state.lon)) {
                out.end = ProjectionEnd::land;
                return out;
            }
            out.points.push_back(last);
            out.end = ProjectionEnd::arrived;
            return out;
        }
        if (land != nullptr && land->crosses(state.lat, state.lon, r.end.lat, r.end.lon)) {
            out.end = ProjectionEnd::land;
            return out;
        }
        out.points.push_back({*w, r.end, r.speed, r.distance, r.penalty_added, r.maneuvers});
        state = r.end;
        if (!(state.time < end - 1e-6)) {
            out.end = ProjectionEnd::end_time;
            return out;
        }
    }
}

}  // namespace mrv::plans
