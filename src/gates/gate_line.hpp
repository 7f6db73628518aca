#pragma once
// One gate of a race prepared for the search: its ends, their unit vectors and the normal of
// their great-circle plane, worked out once. A line is crossed to port from its right to its
// left looking from `from` to `to`, to starboard the other way, and either way for any.
#include <cstddef>
#include <vector>

#include "boat/race.hpp"
#include "geometry/geodesy.hpp"

namespace mrv::gates {

using boat::Side;

struct GateCrossing {
    bool crossed = false;
    double fraction = 0.0;  // of the step, 0 at its start; meaningful only when crossed
};

struct GateLine {
    boat::LatLon from;
    boat::LatLon to;
    geometry::Vec3 from_unit{};
    geometry::Vec3 to_unit{};
    geometry::Vec3 normal{};  // from_unit x to_unit, not normalised: left of the line is where normal . u > 0
    double normal_length = 0.0;  // 0 when the ends coincide
    Side side = Side::any;
    bool rhumb = false;  // a straight line on the Mercator plane rather than a great-circle arc

    static GateLine between(boat::LatLon from, boat::LatLon to, Side side, bool rhumb);

    // Whether the step from A to B crosses the line in its side's direction between its ends
    // (both included), and where.
    [[nodiscard]] GateCrossing crossing(double lat_a, double lon_a, double lat_b, double lon_b) const;

    // Whether the step from A to B crosses back the wrong way, from the side the line leads to
    // (or from less than 0.005 NM short of it) to the side it is crossed from. Never for any.
    [[nodiscard]] bool crossed(double lat_a, double lon_a, double lat_b, double lon_b) const;

    // Whether the position has yet to cross the line: on its approach side or on it. Always for any.
    [[nodiscard]] bool ahead(double lat, double lon) const;
    // The same test, as the search's aims name it: the position is on the approach side.
    [[nodiscard]] bool approach_side(double lat, double lon) const { return ahead(lat, lon); }

    // NM to the line on the sphere: cross-track when the foot falls between the ends, else
    // to the nearer end.
    [[nodiscard]] double distance_nm(double lat, double lon) const;

    // The point at a fraction along the line, 0 at `from`; a rhumb line's longitude is not
    // brought back into (-180, 180].
    [[nodiscard]] boat::LatLon point_at(double fraction) const;

    // Appends the part from fraction i / n to j / n as a line of its own, when i < j.
    void piece(std::size_t i, std::size_t j, std::size_t n, std::vector<GateLine>& out) const;
};

// The line of a race's gate: its ends, side and rhumb flag, with the vectors worked out.
GateLine gate_line(const boat::Gate& gate);

}  // namespace mrv::gates
