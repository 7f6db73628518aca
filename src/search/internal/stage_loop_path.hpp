#pragma once
// The route a stage loop hands back, rebuilt from its isochrones: the best node, the path of
// parent links, its route points, a point at each mark crossing, and the night orders at the end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "search/isochrone.hpp"
#include "search/leg.hpp"
#include "search/route_point.hpp"
#include "search/search_result.hpp"
#include "search/search_start.hpp"
#include "search/start_order.hpp"

namespace mrv::route {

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

}  // namespace mrv::route
