#pragma once
// The sailing of a programme minute by minute, cut at land, and its answer: the boat at the
// start, at each clock multiple of `every` seconds and at the end, its sail changes and
// maneuvers, what penalties cost, how near it sailed to needing another sail and, for a
// programme taken from a held route, how far it is behind or apart from that route.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "feed/feed_state.hpp"
#include "gates/search_mark.hpp"
#include "plans/program_order.hpp"
#include "plans/sail_run.hpp"
#include "search/boat_setup.hpp"
#include "search/maneuver_costs.hpp"
#include "search/route_point.hpp"
#include "search/step_records.hpp"
#include "wind/wind_source.hpp"

namespace mrv::api {

struct SailOffset {
    std::optional<double> fade;  // seconds; none: the shift never fades
    double tws = 0;
    double twd = 0;
};

// A held route from the sail's start on, with the finish it sailed to.
struct SailRoutePart {
    std::vector<search::RoutePoint> points;
    double destination_lat = 0;
    double destination_lon = 0;
    std::optional<gates::GateGroup> finish;  // when the route ended at a gate group
};

struct SailJob {
    search::OrderKind first_kind = search::OrderKind::twa;
    double first_value = 0;
    wind::WindSource wind;
    std::optional<SailOffset> offset{};
    double offset_start = 0;
    std::vector<plans::ProgramOrder> orders{};
    std::optional<SailRoutePart> route{};
    search::BoatSetup setup;
    search::SailState start;
    double end = 0;
    feed::SharedLand land{};
    double every = 300;  // seconds
    bool auto_sail = false;  // the start sail from the wind at the start
    bool auto_tack = false;  // the start tack from the first order
};

// The answer's object without the keys the handler adds.
nlohmann::ordered_json sail_answer(const search::BoatSetup& setup, const plans::SailTrack& track, double every,
                                   const SailRoutePart* route, std::span<const search::ProjectionPoint> route_track);

// The route's own orders sailed again (for the comparison), the programme sailed, the answer.
nlohmann::ordered_json sail_body(const SailJob& job);

}  // namespace mrv::api
