#pragma once
// A programme checked by sailing it: the route's own orders and the programme are each sailed
// from the route's start with the step integrator, and the two tracks are compared with each
// other, with the route, and against the route's next mark.
#include <span>

#include "gates/search_mark.hpp"
#include "plans/program_fit.hpp"
#include "plans/route_from.hpp"
#include "search/boat_setup.hpp"
#include "search/search_result.hpp"
#include "search/step_records.hpp"
#include "wind/wind_source.hpp"

namespace mrv::plans {

// Whether a replayed track reached the mark: when it did, `value` is the time it did; when
// not, the smallest distance to the mark in NM.
struct MarkCheck {
    bool reached = false;
    double value = 0;
};

struct Replay {
    MarkCheck route;  // the route's own orders sailed again
    MarkCheck program;  // the programme sailed
    double at = 0;  // the time of the comparison: the programme's end, or the route's last point
    double apart = 0;  // NM between the two tracks at `at`
    double behind = 0;  // NM the programme's track is further from the mark than the route's, at `at`
    double drift = 0;  // NM between the route's replay and the route itself at `at`
};

// The mark a route sails to next: the lines of a gate, or the destination with its radius.
struct ReplayMark {
    double lat = 0;  // the destination
    double lon = 0;
    double radius = 0;  // NM
    const gates::GateGroup* gate = nullptr;  // the next mark, when it is a gate

    // NM from the position: to the nearest of the gate's lines (infinite without lines), or
    // to the destination.
    [[nodiscard]] double distance_nm(double lat, double lon) const;
};

struct ReplayContext {
    search::EndReason reason = search::EndReason::Arrived;  // how the route ended
    ReplayMark mark;
    double last_time = 0;  // of the route's last point
};

// How far a replayed track got: when the route did not arrive, the track's distance to the
// mark at the route's last time; when it did, the time the track crossed the gate's lines in
// their direction or came within the destination's radius, else its smallest distance.
MarkCheck replay_gates(const ReplayContext& context, std::span<const search::ProjectionPoint> track);

// Both tracks are sailed from `start` (the route's start state) for up to 6 hours after the
// route's last point, and no longer than the wind lasts; the programme hands over to the
// route's own orders once it is used up. A wind that ends early cuts a track short.
Replay replay(const search::BoatSetup& setup, const wind::WindSource& wind, const KeptRoute& route,
              const search::SailState& start, double dest_lat, double dest_lon, double radius,
              const gates::GateGroup* gate, const FittedProgram& program);

}  // namespace mrv::plans
