#pragma once
// One leg of a search, one per mark, as the stage loop, the expansion and the cell archive
// read it.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gates/search_mark.hpp"

namespace mrv::search {

struct Leg {
    std::vector<gates::GateGroup> obstacles;  // lines not to be crossed on this leg
    std::optional<gates::GateGroup> gate;  // the mark's gate group (its lines shared); none for a waypoint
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
    bool toward_mark = false;  // progress is minus the distance to the origin, which is the mark
    std::uint8_t index = 0;
};

// What a leg aims at, before its fan is placed.
struct LegMark {
    std::vector<gates::GateGroup> obstacles;  // lines not to be crossed on the leg
    std::optional<gates::GateGroup> gate;  // none for a waypoint
    double lat = 0;  // the mark's point, its longitude already wrapped near the search's start
    double lon = 0;
    double radius = 0;  // NM
    double remaining = 0;  // NM still to sail after this mark
    std::uint8_t index = 0;
};

// A leg whose fan opens from `origin` along the great circle toward the mark; its progress is
// the distance from the origin, folded back beyond the mark when `fold` (a last waypoint).
Leg leg_from(LegMark mark, double origin_lat, double origin_lon, bool fold);

// A leg whose fan opens from the mark back toward (from_lat, from_lon); its progress is minus
// the distance to the mark.
Leg leg_toward(LegMark mark, double from_lat, double from_lon);

// Fills the fan frame of a leg: the origin's unit vector, the unit vectors to the right of the
// axis and along it at the origin, and the axis bearing.
void set_leg_frame(Leg& leg, double origin_lat, double origin_lon, double axis_bearing);

}  // namespace mrv::search
