#pragma once
// Whether a step reaches its leg's mark, and how many seconds into the step it does.
#include <optional>
#include <span>

#include "route/leg.hpp"
#include "route/step_records.hpp"

namespace mrv::route {

// The seconds after the isochrone's time t at which the step reaches the mark, or none.
// A gate is reached only when `target_kept`, by the first piece that crosses one of its lines
// (the smallest fraction among the lines it crosses); a point mark by the first segment that
// enters its circle, tried only when the mark lies within the radius plus the step's distance.
// `pieces` is empty for a step of one piece, whose segment runs from `from` to the step's end.
std::optional<double> mark_offset(const Leg& leg, bool target_kept, double mark_distance, const FrontPoint& from,
                                  const StepResult& step, std::span<const StepPiece> pieces, double t);

// The fraction of the segment at which it enters the circle of `radius` NM around the mark,
// on a local plane around the mark; 0 when it starts inside; none when it misses.
std::optional<double> circle_entry(double mark_lat, double mark_lon, double radius, double lat0, double lon0,
                                   double lat1, double lon1);

}  // namespace mrv::route
