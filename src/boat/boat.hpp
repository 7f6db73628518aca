#pragma once
// One boat of the rules directory, ready for every speed, penalty and stamina question: its
// index entry, its polar rounded to f32 and flattened, its maneuver timers with their defaults,
// its stamina coefficient and the shared game rules. Built once, then shared read-only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "boat/boat_index.hpp"
#include "boat/game_rules.hpp"
#include "boat/json_text.hpp"
#include "boat/payload.hpp"
#include "boat/sail.hpp"
#include "boat/table_cache.hpp"

namespace mrv::boat {

// A maneuver's duration at low and at high wind; its speed ratio holds at every wind.
struct PenaltyCurve {
    float low_seconds = 0;
    float high_seconds = 0;
    float speed = 0;
};

struct FlatTimer {
    float seconds = 0;
    float speed = 0;
};

struct ManeuverRule {
    std::optional<PenaltyCurve> standard;
    std::optional<PenaltyCurve> pro;
    FlatTimer flat_standard;  // 300 s at 0.5 when the polar gives none
    FlatTimer flat_pro;  // the flat standard timer when the polar gives none
};

struct Boat {
    BoatEntry entry;
    std::string label;
    std::uint32_t polar_id = 0;

    std::vector<float> twa;  // degrees: from 0, strictly increasing, at most 180
    std::vector<float> tws;  // knots: from 0, strictly increasing
    // One table per sail in id order: the rows (one per twa) joined, each with one speed per tws.
    std::array<std::vector<float>, kSailCount> sails;

    float speed_ratio = 1;
    float ice_speed_ratio = 1;
    std::optional<float> max_speed;  // knots; none: no cap
    float top_table_speed = 0;  // the largest speed of every table, at least 0
    float change_above = 1;  // autosail: change when another sail is this much faster
    float bad_above = 1;  // a sail this much slower than the best is bad

    float foil_gain = 1;
    std::array<float, 6> foil_twa_points{};  // 0, low - ramp, low, high, high + ramp, +inf
    std::array<float, 6> foil_tws_points{};
    std::pair<float, float> foil_twa;  // the band of full effect, as read
    float foil_twa_ramp = 0;
    std::pair<float, float> foil_tws;
    float foil_tws_ramp = 0;
    float hull_polish_gain = 1;

    std::pair<float, float> wind_range{10, 30};  // knots: low-wind and high-wind timers
    ManeuverRule tack;
    ManeuverRule gybe;
    ManeuverRule sail_change;
    bool legacy = false;  // the polar lacks the wind range or a standard curve

    float stamina_coefficient = 1;
    std::string stamina_source;
    bool stamina_coefficient_known = false;  // the source is not "assumed"

    std::shared_ptr<const GameRules> game_rules;
    std::shared_ptr<const JsonText> polar_text;  // the polar file as read

    // The dense speed tables, built on first use: the only part of a boat that changes after
    // it is built.
    mutable BoatTableCaches caches;

    // The speed of a sail at row r, column c of its table.
    [[nodiscard]] float table_cell(Sail sail, std::size_t r, std::size_t c) const;
};

using BoatPtr = std::shared_ptr<const Boat>;

// Checks the model again, resolves the format, rounds and flattens the tables, and takes the
// stamina coefficient. Errors: check_polar's, or "current format without std and pro timers".
Result<BoatPtr> build_boat(BoatEntry entry, const PolarPayload& polar, JsonText polar_text,
                           std::shared_ptr<const GameRules> game_rules);

// A sail's rows in order, each row's values in order, rounded to f32.
std::vector<float> flatten_sail_table(const PayloadSail& sail);

// The largest value of every table, at least 0, values that are not numbers skipped.
float max_table_speed(const PolarPayload& polar);

}  // namespace mrv::boat
