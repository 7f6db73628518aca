#pragma once
// Aiming at race gates: a gate line often runs over land or through a restricted zone, and only
// its parts over open water can be crossed. These sample a line for open water, cut it into
// its open pieces, keep the longest as targets of their own, and aim at their
// first ends.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "boat/race.hpp"
#include "gates/gate_line.hpp"
#include "gates/search_mark.hpp"

namespace mrv::land {
class LandIndex;
}

namespace mrv::gates {

class ZoneSet;

// Where a boat may be: off land (when there is a land index) and outside every zone (when
// there are zones).
struct OpenWater {
    const land::LandIndex* land = nullptr;
    const ZoneSet* zones = nullptr;

    [[nodiscard]] bool open(double lat, double lon) const;
};

// The open samples of a line, every `spacing` NM (n + 1 points for n = ceil(length / spacing),
// 8 to 20 000), from the first open one up to `window` NM of line beyond it; with window 0 the
// first open sample alone; none when no sample is open.
std::vector<boat::LatLon> gate_water_points(const GateLine& line, const OpenWater& water, double spacing,
                                            double window);

// The maximal runs of at least two consecutive open samples, each as a piece of the line (its
// side and rhumb flag kept), in order along the line.
std::vector<GateLine> open_gate_pieces(const GateLine& line, const OpenWater& water, double spacing);

// The open pieces of the group's lines, longest first (equal lengths keep their order), at most
// max(most, 1) of them, each a group of one line under the group's name; the group itself when
// no line has an open piece.
std::vector<GateGroup> open_gate_groups(const GateGroup& group, const OpenWater& water, double spacing,
                                        std::size_t most);

// What a search aims at: a waypoint's centre and radius, or a gate piece's first end with the
// radius the search carries and the piece's group.
struct GateTarget {
    double lat = 0;
    double lon = 0;
    double radius = 0;  // NM
    std::optional<GateGroup> group;
};

// One target per group: the start of its first line, the given radius, the group.
std::vector<GateTarget> gate_targets(std::span<const GateGroup> groups, double radius);

}  // namespace mrv::gates
