/*
 * Tests the straight segments of a step against the obstacles kept for its state, stopping at the
 * first hit. Both overloads return at once when nothing was kept, and otherwise share
 * segment_blocked.
 */
#include "route/leg_blocked.hpp"

#include "route/gate_line.hpp"
#include "route/zone_set.hpp"

namespace mrv::route {
namespace {

bool nothing_kept(const BlockTests& t) { return t.gates.empty() && t.zones.empty() && t.land == nullptr; }

bool segment_blocked(const BlockTests& t, const FrontPoint& a, const FrontPoint& b) {
    for (const GateGroup& g : t.gates) {
        // A group without lines blocks nothing.
        if (!g.lines) continue;
        for (const GateLine& line : *g.lines) {
            if (line.crossed(a.lat, a.lon, b.lat, b.lon)) return true;
        }
    }
    for (const ZonePolygon& z : t.zones) {
        if (crosses(z, a.lat, a.lon, b.lat, b.lon)) return true;
    }
    return t.land != nullptr && t.land->crosses(a.lat, a.lon, b.lat, b.lon);
}

}  // namespace

bool leg_blocked(const BlockTests& tests, const FrontPoint& from, const FrontPoint& to) {
    if (nothing_kept(tests)) return false;
    return segment_blocked(tests, from, to);
}

bool leg_blocked(const BlockTests& tests, std::span<const StepPiece> pieces) {
    if (nothing_kept(tests)) return false;
    for (const StepPiece& p : pieces) {
        // Each piece is tested along its own segment, since a straight line from the step's start
        // to its end could miss an obstacle that a bent track meets.
        if (segment_blocked(tests, p.start, p.result.end)) return true;
    }
    return false;
}

}  // namespace mrv::route
