#pragma once
// Whether a step may be sailed: it must not cross a forbidden gate line the wrong way, enter
// a restricted zone or touch land. Only what the front expansion kept for the state is tested.
#include <span>

#include "route/land_index.hpp"
#include "route/search_mark.hpp"
#include "route/search_node.hpp"
#include "route/step_records.hpp"
#include "route/zone_polygon.hpp"

namespace mrv::route {

// What a state's steps are tested against; each part empty or null when not kept.
struct BlockTests {
    std::span<const GateGroup> gates;  // forbidden lines
    std::span<const ZonePolygon> zones;
    const LandIndex* land = nullptr;
};

// A one-piece step from its start point to its end point. Each segment is tested against the
// gate lines, then the zones, then land; the first hit blocks.
bool leg_blocked(const BlockTests& tests, const FrontPoint& from, const FrontPoint& to);

// A step of several pieces: each piece from its start point to its end point, in order.
bool leg_blocked(const BlockTests& tests, std::span<const StepPiece> pieces);

}  // namespace mrv::route
