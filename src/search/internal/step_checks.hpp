#pragma once
// What a step of the expansion is checked against. How far a state can sail in one step, and so
// which land, zones and gate lines its steps must be tested against (only those within that
// reach); whether a step crosses a forbidden gate line the wrong way, enters a restricted zone
// or touches land; and whether, and how many seconds into the step, it reaches its leg's mark.
#include <optional>
#include <span>

#include "gates/search_mark.hpp"
#include "gates/zone_polygon.hpp"
#include "land/land_index.hpp"
#include "search/internal/expansion_context.hpp"
#include "search/leg.hpp"
#include "search/search_node.hpp"
#include "search/step_records.hpp"

namespace mrv::search {

// What a state's steps are tested against; each part empty or null when not kept.
struct BlockTests {
    std::span<const gates::GateGroup> gates;  // forbidden lines
    std::span<const gates::ZonePolygon> zones;
    const land::LandIndex* land = nullptr;
};

// A one-piece step from its start point to its end point. Each segment is tested against the
// gate lines, then the zones, then land; the first hit blocks.
bool leg_blocked(const BlockTests& tests, const FrontPoint& from, const FrontPoint& to);

// A step of several pieces: each piece from its start point to its end point, in order.
bool leg_blocked(const BlockTests& tests, std::span<const StepPiece> pieces);

// The top speed a step of the context can make from a state whose wind column (tws / 0.1 in
// float) is `ws`: one piece, the larger top speed of the columns floor(ws) and the one above;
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

// The seconds after the isochrone's time t at which the step reaches the mark, or none.
// A gate is reached only when `target_kept`, by the first piece that crosses one of its lines
// (the smallest fraction among the lines it crosses); a point mark by the first segment that
// enters its circle, tried only when the mark lies within the radius plus the step's distance.
// `pieces` is empty for a step of one piece, whose segment runs from `from` to the step's end.
std::optional<double> mark_offset(const Leg& leg, bool target_kept, double mark_distance, const FrontPoint& from,
                                  const StepResult& step, std::span<const StepPiece> pieces, double t);

// The fraction of the segment at which it enters the circle of `radius` NM around the mark,
// on a local plane around the mark; 0 when it starts inside; none when it misses.
std::optional<double> circle_entry(double mark_lat, double mark_lon, double radius, double lat0, double lon0,
                                   double lat1, double lon1);

}  // namespace mrv::search
