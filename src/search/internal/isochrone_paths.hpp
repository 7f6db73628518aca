#pragma once
// Paths through a search's isochrones: the best node, the path of parent links to it, its route
// points with a point at each mark crossing and the night orders at the end (the route a stage
// loop hands back), and the live view of a running search (its isochrones and best path so far).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "search/isochrone.hpp"
#include "search/leg.hpp"
#include "search/live_progress.hpp"
#include "search/route_point.hpp"
#include "search/search_control.hpp"
#include "search/search_result.hpp"
#include "search/search_start.hpp"
#include "search/start_order.hpp"

namespace mrv::search {

// The distance still to sail from a node: to its leg's mark (the nearest line of a gate) plus
// what follows that mark.
double node_to_go(const PathNode& node, std::span<const Leg> legs);

struct BestNode {
    std::size_t index = 0;
    double to_go = 0;
};

// The node of least distance to go, the first on ties. The nodes must not be empty.
BestNode best_node(std::span<const PathNode> nodes, std::span<const Leg> legs);

// The node of each isochrone on the way to `end_node` of the last, from isochrone 0.
std::vector<std::uint32_t> path_of(std::span<const Isochrone> isochrones, std::size_t end_node);

// One point per path node: where it is, with the order sailed from it and its state on arrival.
std::vector<RoutePoint> route_points(std::span<const Isochrone> isochrones, std::span<const std::uint32_t> path);

// Inserts a point at each mark crossing of the path (before the point of the node that crossed)
// and lists the crossings in route order.
void insert_mark_crossings(std::vector<RoutePoint>& points, std::vector<MarkCrossing>& crossings,
                           std::span<const Isochrone> isochrones, std::span<const std::uint32_t> path,
                           std::span<const Leg> legs);

// Orders given, up to the end time, inside the night window that holds it.
std::uint8_t night_orders_at_end(const std::optional<NightRule>& night, std::span<const RoutePoint> points,
                                 double end_time, const StartOrder& start_order);

// What a running stage loop shows of itself: the whole-hour isochrones drawn so far, the path to
// the best state of the newest isochrone, its time and distance to go. Written under "live
// lock", at most once every control's interval (200 ms unless asked otherwise).
class LiveUpdates {
public:
    // The control's live progress, if it has one.
    explicit LiveUpdates(const SearchControl& control);

    // A search begins: one more search, no line drawn, the path sailed before it, its start time.
    void begin(double start_time);

    // After a stage: the isochrones not yet looked at, the best state's path, the time `next`.
    // Skipped when the last update is younger than the control's interval (the first always runs).
    void after_stage(std::span<const Isochrone> isochrones, std::span<const Leg> legs, const SearchStart& start,
                     double next);

private:
    std::shared_ptr<LiveProgress> progress_;
    std::chrono::steady_clock::duration interval_;
    std::optional<std::chrono::steady_clock::time_point> last_;
    std::size_t seen_ = 1;  // isochrones looked at (isochrone 0 is never drawn)
};

}  // namespace mrv::search
