#pragma once
// One leg of a search, one per mark, as the stage loop, the expansion and the cell archive
// read it.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "route/search_mark.hpp"

namespace mrv::route {

struct Leg {
    std::vector<GateGroup> obstacles;  // lines not to be crossed on this leg
    std::optional<GateGroup> gate;  // the mark's gate group (its lines shared); none for a waypoint
    double lat = 0;  // the mark's point, its longitude wrapped near the start's
    double lon = 0;
    double radius = 0;  // NM
    // The fan's frame, rows that take a position's unit vector to (z, x, y): the origin's
    // position vector o, r = e cos U - n sin U (90 degrees right of the axis), a = n cos U + e sin U.
    std::array<double, 3> origin{};
    std::array<double, 3> right{};
    std::array<double, 3> axis{};
    double axis_bearing = 0;  // U, degrees [0, 360)
    double fold_distance = 0;  // NM; set only on a last waypoint leg whose progress folds at the finish
    double remaining = 0;  // NM still to sail after this mark
    std::uint8_t toward_mark = 0;  // 1: progress is minus the distance to the origin, which is the mark
    std::uint8_t index = 0;
};

}  // namespace mrv::route
