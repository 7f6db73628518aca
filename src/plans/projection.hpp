#pragma once
// Where the boat gets to if it holds a course: a heading, a true wind angle, or the great
// circle to a target, sailed step by step over the route's wind with the boat's speeds, sail
// choice, maneuver penalties and stamina, until an end time, an arrival, land or the end of
// the wind.
#include <cstdint>
#include <variant>
#include <vector>

#include "land/land_index.hpp"
#include "search/boat_setup.hpp"
#include "search/maneuver_costs.hpp"
#include "search/step_records.hpp"
#include "wind/wind_source.hpp"

namespace mrv::plans {

struct HeldHeading {
    double heading = 0;  // degrees
};
struct HeldTwa {
    double twa = 0;  // degrees, signed
};
struct GreatCircle {
    double lat = 0;  // the target
    double lon = 0;
};

using Course = std::variant<HeldHeading, HeldTwa, GreatCircle>;

// Why a projection ended.
enum class ProjectionEnd : std::uint8_t {
    end_time = 0,  // also when the start is at or after it
    arrived = 1,  // a great circle's target reached
    land = 2,  // the next step would have crossed land
    no_wind = 3,  // the wind could not be read for the next step
    clipped = 4,  // cut at its point nearest the target
};

struct Projection {
    std::vector<search::ProjectionPoint> points;  // the start first, never empty
    ProjectionEnd end = ProjectionEnd::end_time;
};

// Reaching within this distance of a great circle's target ends the projection, NM.
inline constexpr double kArrivedNm = 0.001;

// Sails from `start` until `end` (seconds since 1970), steps ending on whole multiples of
// `step` seconds on the clock. On the first step only, `autosail_start` sets the sail to the
// best one at the step's wind without counting a change, and `auto_tack` puts the boat on the
// tack of the step's twa without counting a tack or gybe. `land`, when given, stops the
// projection before a step that would cross it. Never fails: each ending is an end code.
Projection project(const search::BoatSetup& setup, const wind::WindSource& wind, const land::LandIndex* land,
                   const search::SailState& start, bool autosail_start, bool auto_tack, const Course& course,
                   double end, double step);

}  // namespace mrv::plans
