#pragma once
// One boat's polar model in the game's payload vocabulary: the seven sails' speed tables over
// a true wind angle axis and a true wind speed axis, with the boat's constants. Read from a
// polar file, verified by check_polar, and taken by the boat builder.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace mrv::boat {

// The foils' full effect between the twa and tws bounds, fading to none over the merge widths.
struct PayloadFoil {
    double ratio = 1;
    double twa_min = 0;  // degrees
    double twa_max = 0;
    double twa_merge = 0;
    double tws_min = 0;  // knots
    double tws_max = 0;
    double tws_merge = 0;
};

struct WinchTimer {
    double ratio = 0;  // the boat's speed ratio while the penalty runs
    double timer = 0;  // seconds
};

// A maneuver's timers at low wind (lw) and at high wind (hw).
struct WinchCurve {
    WinchTimer lw;
    WinchTimer hw;
};

// A maneuver's timers: flat ones that hold at any wind (legacy files), and curves.
struct WinchManeuver {
    std::optional<double> std_timer_sec;
    std::optional<double> std_ratio;
    std::optional<double> pro_timer_sec;
    std::optional<double> pro_ratio;
    std::optional<WinchCurve> standard;  // the curve without the pro winches
    std::optional<WinchCurve> pro;  // with them
};

struct PayloadWinch {
    std::optional<double> lws;  // knots: at or below, the low-wind timers
    std::optional<double> hws;  // knots: at or above, the high-wind timers
    WinchManeuver tack;
    WinchManeuver gybe;
    WinchManeuver sail_change;
};

struct PayloadSail {
    std::uint8_t id = 0;
    std::string name;
    std::vector<std::vector<double>> speed;  // knots, [twa index][tws index]
};

struct PolarPayload {
    std::uint32_t polar_id = 0;
    std::string label;
    double global_speed_ratio = 1;
    double ice_speed_ratio = 1;
    double auto_sail_change_tolerance = 1;
    double bad_sail_tolerance = 1;
    std::optional<double> max_speed;  // knots; none: no cap
    PayloadFoil foil;
    double hull_ratio = 1;
    PayloadWinch winch;
    std::vector<double> twa;  // degrees
    std::vector<double> tws;  // knots
    std::vector<PayloadSail> sails;
};

// Verifies the model: axes, sails and their tables, ratios, tolerances, cap and timers, in a
// fixed order; the first failing test gives the one message.
Result<void> check_polar(const PolarPayload& polar);

}  // namespace mrv::boat
