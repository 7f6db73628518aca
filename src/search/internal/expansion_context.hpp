#pragma once
// What the chunks of one group of a stage share, read-only: the previous isochrone, the step,
// the boat, wind, start, settings and leg, the box the steps must stay in, and the night's
// limits. The expansion and the step checks both read it.
#include <cstdint>
#include <span>

#include "boat/speed_table.hpp"
#include "search/boat_setup.hpp"
#include "search/leg.hpp"
#include "search/search_node.hpp"
#include "search/search_settings.hpp"
#include "search/search_start.hpp"
#include "wind/wind_source.hpp"

namespace mrv::search {

struct SearchBox {
    double lat_min = -89;
    double lat_max = 89;
    double lon_min = -180;
    double lon_max = 180;

    [[nodiscard]] bool holds(double lat, double lon) const {
        return lat_min <= lat && lat <= lat_max && lon_min <= lon && lon <= lon_max;
    }
};

// What the chunks of one group of a stage share, read-only.
struct ExpansionContext {
    std::span<const PathNode> nodes;  // the previous isochrone's, indexed by the state's place in the front
    const Leg* next_leg = nullptr;  // null on the last leg
    double t = 0;  // the isochrone's time
    double dt = 0;  // the step
    std::uint64_t pieces = 1;
    double piece_length = 0;
    std::uint64_t stage_sectors = 1;
    const BoatSetup* boat = nullptr;
    const wind::WindSource* wind = nullptr;
    const SearchStart* start = nullptr;
    const SearchSettings* settings = nullptr;
    const boat::SpeedTable* table = nullptr;
    const Leg* leg = nullptr;
    SearchBox box;
    bool in_night = false;  // the step lies inside a night window
    bool limits_orders = false;  // that window limits the orders
    std::uint8_t order_limit = 0;
    bool step_ends_inside = false;  // order changes are counted
    bool first_best_sail = false;  // first isochrone: each candidate takes the best sail
    bool first_candidate_state = false;  // first isochrone: each candidate's tack and twa become the state's
};

}  // namespace mrv::search
