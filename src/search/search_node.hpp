#pragma once
// One state of the route search and its two halves: the part a step reads and writes
// (FrontPoint) and the part the path keeps (PathNode). Both are plain and trivially
// copyable: the search copies them by the million.
#include <cstdint>
#include <type_traits>

namespace mrv::search {

// The order a boat steers by: the one kind used by nodes, route points, candidates, arrivals,
// start orders and programmes.
enum class OrderKind : std::uint8_t {
    heading = 0,  // keep a heading, degrees from north
    twa = 1,  // keep a true wind angle, positive with the wind on starboard
    none = 2,  // no order given yet: the start
};

// Sail modes: 1 to 7 sail that sail; automatic choice; keep the current sail.
inline constexpr std::uint8_t kSailModeAuto = 8;
inline constexpr std::uint8_t kSailModeKeep = 9;

// Maneuver bits: 1 << the maneuver (tack 0, gybe 1, sail change 2).
inline constexpr std::uint8_t kManeuverBitTack = 1;
inline constexpr std::uint8_t kManeuverBitGybe = 2;
inline constexpr std::uint8_t kManeuverBitSailChange = 4;

// The parent of the start node, which has none.
inline constexpr std::uint32_t kNoParent = 0xFFFF'FFFF;

// Times are seconds since 1970, angles degrees, distances NM.
struct FrontPoint {
    double time = 0;
    double lat = 0;
    double lon = 0;  // continuous along a route, never wrapped by a step
    double heading = 0;  // 0..360
    double twa = 0;  // -180..180, positive with the wind on starboard
    double penalty_left = 0;  // seconds of maneuver penalty still to run
    double penalty_ratio = 1;  // speed ratio of that penalty, 1 when none runs
    double stamina = 0;  // 0..100
    std::uint8_t sail = 0;  // sail id 1..7
    bool tack = false;  // true when 0 < twa < 180
};

struct PathNode {
    double lat = 0;
    double lon = 0;
    double order_twa = 0;  // a heading order's: twd at the step's start minus the heading, in (-180, 180]
    std::uint32_t parent = 0;  // index in the previous isochrone's nodes
    float order_heading = 0;  // a TWA order's: twd at the start minus the TWA, in [0, 360)
    std::uint32_t orders = 0;  // orders given since the start
    float speed = 0;  // kn, of the step's first piece
    float twd = 0;  // the wind at the step's start
    float tws = 0;
    float penalty_added = 0;  // seconds added by the step's maneuvers
    float penalty_left = 0;  // seconds left at the step's end
    float stamina = 0;  // at the end
    float bearing = 0;  // seen from the leg's fan origin, 0..360
    float distance = 0;  // NM from the fan origin, negated on legs measured toward the mark
    float crossing = -1;  // seconds into the step at which the mark was crossed, -1 when not
    std::uint16_t sector = 0;
    std::uint8_t night_orders = 0;  // order changes inside the current night window
    std::uint8_t maneuvers = 0;  // maneuver bits
    std::uint8_t leg = 0;
    std::uint8_t sail = 0;
    OrderKind order_kind = OrderKind::none;
    bool tack = false;
};

struct SearchNode {
    double progress = 0;  // NM, the dominance key
    FrontPoint front;
    PathNode path;
};

static_assert(std::is_trivially_copyable_v<FrontPoint>);
static_assert(std::is_trivially_copyable_v<PathNode>);
static_assert(std::is_trivially_copyable_v<SearchNode>);

}  // namespace mrv::search
