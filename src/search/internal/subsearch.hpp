#pragma once
// What the route entry asks when a mark is a gate: whether the gate's open water lies outside
// the fan a leg could reach, and which of several searches, one a gate piece, arrived first.
#include <optional>
#include <span>

#include "boat/race.hpp"
#include "gates/gate_targets.hpp"
#include "search/search_result.hpp"
#include "search/search_settings.hpp"

namespace mrv::search {

// Whether some open position lies, seen from the origin (initial great-circle bearing), more
// than the settings' fan off the reference bearing. Longitudes are taken within 180 degrees of
// the reference longitude first. False for no open position.
bool outside_fan(std::span<const boat::LatLon> positions, const gates::OpenWater& water, double origin_lat,
                 double origin_lon, double reference_lon, double reference_bearing, const SearchSettings& settings);

// Whether a route of `duration` seconds (end less start time) comes before `best` in the total
// order of doubles: the order best_subsearch picks by.
bool shorter_than(double duration, const SearchResult& best);

// Of the current best and the results in order (empty slots passed over), the one of the
// smallest duration (end less start time) in the total order of doubles; the earlier on a tie.
// Null when there is none.
const SearchResult* best_subsearch(std::span<const std::optional<SearchResult>> results, const SearchResult* best);

}  // namespace mrv::search
