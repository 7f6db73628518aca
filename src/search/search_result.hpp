#pragma once
// What a stage loop writes and the route search returns.
#include <cstdint>
#include <string_view>
#include <vector>

#include "search/isochrone.hpp"
#include "search/route_point.hpp"
#include "search/search_node.hpp"

namespace mrv::search {

enum class EndReason : std::uint8_t {
    Arrived = 0,  // a state reached the last mark
    LengthReached = 1,  // the time limit
    WindEnded = 2,  // the end of the wind, or no state could read it
    NoRoute = 3,  // a stage left no state
    Stopped = 4,  // the stop flag was seen
};

// "arrived", "lengthReached", "windEnded", "noRoute", "stopped".
std::string_view end_reason_text(EndReason reason);

// Which search found a route. A search toward a point mark whose progress folds back beyond the
// mark keeps its fronts near the straight way there; when it stalls behind land, a second one
// runs with the progress unfolded (the distance from the start), which can sail round the land.
enum class SearchForm : std::uint8_t {
    First = 0,
    Unfolded = 1,  // the second search, on some leg of the route
};

// "first", "unfolded".
std::string_view search_form_text(SearchForm form);

struct MarkCrossing {
    std::uint64_t point = 0;  // index into the route's points
    double time = 0;
};

struct SearchResult {
    std::vector<RoutePoint> points;
    std::vector<Isochrone> isochrones;  // the first holds the start alone
    std::vector<MarkCrossing> crossings;  // in route order
    FrontPoint end;  // the arrival's, else the chosen end node's
    double start_time = 0;
    double end_time = 0;  // the arrival, else the last isochrone's time
    double to_go = 0;  // NM: 0 when arrived, else the end node's distance to its mark plus what follows it
    std::uint64_t isochrones_computed = 0;
    std::uint64_t candidates_sailed = 0;
    std::uint64_t states_kept = 0;
    double time_taken_ms = 0;
    double expansion_wall_ms = 0;
    double chunk_ms = 0;
    std::uint64_t end_node = 0;  // index in the last isochrone
    EndReason reason = EndReason::Arrived;
    SearchForm form = SearchForm::First;
    std::uint8_t night_orders = 0;  // orders given in the night window holding the end time
};

}  // namespace mrv::search
