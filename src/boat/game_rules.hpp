#pragma once
// The game rules that the polars lack: maneuver penalty and recovery curves, stamina costs and
// their factors, boat coefficients and the three options' effects. Read once from a vr-v2 or
// vr-v1 file when the rules directory is loaded, then shared read-only by every boat.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/error.hpp"
#include "boat/curve_shape.hpp"
#include "boat/json_text.hpp"
#include "boat/point_table.hpp"

namespace mrv::boat {

// How fast stamina comes back: `points` per period of `lo_time` minutes at or below `lo_wind`
// knots, `hi_time` minutes at or above `hi_wind`, along `shape` between them.
struct RecoveryRule {
    double points = 0;
    double lo_wind = 0;
    double hi_wind = 0;
    double lo_time = 0;
    double hi_time = 0;
    RecoveryShape shape = RecoveryShape::PenaltyCurve;
};

// Stamina points a maneuver costs before the wind factor and the boat coefficient.
struct StaminaCosts {
    double tack = 0;
    double gybe = 0;
    double sail = 0;
};

// Boat coefficients by exact class name.
using ClassCoefficients = std::map<std::string, double, std::less<>>;

struct GameRules {
    std::string version;  // as read
    std::optional<std::string> description;
    CurveShape penalty_shape;  // between a boat's low and high wind timers
    RecoveryRule recovery;
    StaminaCosts costs;
    PointTable wind_factor;  // knots to the factor on costs
    PointTable impact;  // stamina 0..100 to the factor on penalty durations
    std::optional<PointTable> boat_by_weight;  // tonnes to the boat coefficient
    PolarIdCoefficients boat_by_polar_id;
    ClassCoefficients boat_by_class;
    double default_boat_coefficient = 1;
    std::optional<std::pair<double, double>> tiredness;
    double furler_time = 1;  // furler option: factor on a sail change's duration
    double furler_cost = 1;  // and on its stamina cost
    std::optional<PointTable> jacket_winds;  // jacket option: replaces wind_factor
    double lounge_recovery_time = 1;  // lounge option: factor on recovery time
    JsonText text;  // the file as read; empty when built from a document
};

// Reads a game rules file of either version. Errors: "reading <path>" (unreadable, not UTF-8),
// "parsing <path>" (not one JSON value), "game rules <path>" (over game_rules_from_json's).
Result<GameRules> read_game_rules(const std::filesystem::path& path);

}  // namespace mrv::boat
