#pragma once
// The one entry of the route search: from a start, through the marks in order (waypoints and
// race gate groups, the last one ending the route), to the fastest route the game's rules
// allow. Every search it runs is a stage loop over one leg per mark.
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "gates/search_mark.hpp"
#include "geometry/bearings.hpp"
#include "search/boat_setup.hpp"
#include "search/search_control.hpp"
#include "search/search_result.hpp"
#include "search/search_settings.hpp"
#include "search/search_start.hpp"
#include "search/start_order.hpp"
#include "wind/wind_source.hpp"

namespace mrv::search {

// No mark: one search to the start's destination. One mark, or `course` off: the leg-by-leg
// search. Otherwise, when every mark lies within the fan of the next leg, one search over all
// marks first, and the leg-by-leg search as well when that one neither arrives nor crosses a
// mark. `control` stops the search and receives its progress; the default does neither.
SearchResult route(const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start,
                   std::span<const gates::SearchMark> marks, const SearchSettings& settings,
                   const SearchControl& control = {});

// Mark after mark, each of its targets (a waypoint, or up to four open pieces of a gate
// group's lines) searched from every state that reached the previous mark, the earliest
// arrival per target carried on; with `retry_gates`, gate targets also with an open fan.
SearchResult search(const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start,
                    std::span<const gates::SearchMark> marks, const SearchSettings& settings, bool retry_gates,
                    const SearchControl& control = {});

// One search from the start to the start record's destination.
SearchResult search_direct(const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start,
                           const SearchSettings& settings, const StartOrder& start_order,
                           const SearchControl& control = {});

// The point 20 NM beyond the mark as seen from the position (for a gate, beyond its first end,
// square to its first line, on the far side from the position), its longitude wrapped near the
// reference.
geometry::LatLonDeg aim_point(const gates::SearchMark& mark, double lat, double lon, double reference_lon);

// For each mark, the great-circle distance along the reference points of the marks from it to
// the last (0 for the last).
std::vector<double> remaining_distances(std::span<const gates::SearchMark> marks);

// The lines a leg must not cross: the gate group passed just before (if any), the next gate
// group (if any), and the start's obstacles, in that order.
std::vector<gates::GateGroup> leg_obstacles(const std::optional<gates::GateGroup>& passed, const gates::GateGroup* next,
                                            std::span<const gates::GateGroup> start_obstacles);

// A mark's reference point: a waypoint's centre, a gate group's first line's first end.
geometry::LatLonDeg reference_point(const gates::SearchMark& mark);

// The route entry for outside callers: the input's checks (check_search_input and
// sound_settings), then `route` with the sound settings.
Result<SearchResult> checked_route(const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start,
                                   std::span<const gates::SearchMark> marks, const SearchSettings& settings,
                                   const SearchControl& control = {});

}  // namespace mrv::search
