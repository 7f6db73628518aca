#pragma once
// The marks a search passes in order; the last is where the route ends.
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace mrv::gates {

struct GateLine;

// Reached inside the circle.
struct Waypoint {
    double lat = 0;
    double lon = 0;
    double radius = 0;  // NM
};

// Alternative lines, any one of which passes the mark. The lines are prepared once and
// shared by every copy of the mark; a group has at least one.
struct GateGroup {
    std::string name;
    std::shared_ptr<const std::vector<GateLine>> lines;
};

using SearchMark = std::variant<Waypoint, GateGroup>;

}  // namespace mrv::gates
