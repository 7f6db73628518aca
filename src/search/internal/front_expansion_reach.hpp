#pragma once
// How far a state can sail in one step, and so which land, zones and gate lines its steps
// must be tested against: only those within that reach.
#include "route/front_expansion.hpp"
#include "route/leg_blocked.hpp"

namespace mrv::route {

// The top speed a step of the context can make from a state whose wind column (tws / 0.1 in
// f32) is `ws`: one piece, the larger top speed of the columns floor(ws) and the one above;
// several pieces, the boat's cap when it has one and the cap is on, else the top speed of the
// last column.
double reach_speed_bound(const ExpansionContext& context, float ws);

// What a state's steps are tested against when they sail at most `reach` NM.
struct StateTests {
    double reach = 0;  // NM
    double dlat = 0;  // degrees: the reach box's half sides
    double dlon = 0;
    bool land = false;
    bool zones = false;
    bool gates = false;  // the leg's forbidden gate groups
    bool target = false;  // the leg's target gate

    [[nodiscard]] BlockTests block(const ExpansionContext& context) const;
    [[nodiscard]] bool any_kept() const { return land || zones || gates; }
};

// Land when the reach box holds some; zones when one zone's box meets the reach box (shifted
// in longitude towards the zone); every forbidden gate group when one of their lines lies
// within reach + 1 NM; the target gate when one of its lines does.
StateTests state_tests(const ExpansionContext& context, double lat, double lon, double reach);

}  // namespace mrv::route
