#pragma once
// The boat as the router, the sail run and the projections sail it: the boat, its dense speed
// tables for one set of options and cap flag (or none, speeds then asked of the boat at each
// step), and the flags of the request. Built once per request, then only read, from any thread.
#include <array>
#include <cstdint>
#include <variant>

#include "boat/boat.hpp"
#include "boat/options.hpp"
#include "boat/sail.hpp"
#include "boat/sail_tables.hpp"
#include "boat/speed_table.hpp"
#include "search/gybe_rule.hpp"
#include "search/table_speeds.hpp"

namespace mrv::search {

// The request's flags as one value: byte 0 the gybe rule (1 turn, else endAngle), bit 8 the
// cap, byte 2 the flat timers, byte 3 stamina.
inline constexpr std::uint32_t kFlagTurnRule = 1u;
inline constexpr std::uint32_t kFlagClamp = 1u << 8;
inline constexpr std::uint32_t kFlagSimple = 1u << 16;
inline constexpr std::uint32_t kFlagStamina = 1u << 24;

// How the boat is sailed, as the request asks.
struct BoatFlags {
    GybeRule gybe_rule = GybeRule::end_angle;
    bool clamp = false;  // speeds capped at the boat's maxSpeed
    bool simple = false;  // flat timers instead of the wind-dependent curves
    bool stamina = false;  // stamina is spent and regained

    // The flags of the request's one value; an unknown gybe-rule byte reads as endAngle.
    static BoatFlags from_request(std::uint32_t flags);
};

struct BoatSetup {
    // Tables, or the boat itself when speeds are asked of the polar at each step.
    std::variant<TableSpeeds, boat::BoatPtr> speeds;
    bool clamp = false;  // speeds capped at the boat's maxSpeed
    boat::Options options = 0;
    boat::BoatPtr boat;
    double change_above = 1;  // the autosail tolerance, widened from float
    GybeRule gybe_rule = GybeRule::end_angle;
    bool simple = false;  // flat timers instead of the wind-dependent curves
    bool stamina = false;  // stamina is spent and regained
    boat::SailMask allowed = 0;  // bit (id - 1) per sail the options allow

    // With `tables`, the boat's SpeedTable and SailTables for (options, cap) from its caches
    // (built there on first use). The boat must not be null.
    static BoatSetup make(boat::BoatPtr boat, boat::Options options, BoatFlags flags, bool tables);

    // The dense tables, or null when speeds come from the boat.
    [[nodiscard]] const TableSpeeds* tables() const { return std::get_if<TableSpeeds>(&speeds); }

    // The best allowed sail at a twa and tws: the SpeedTable's sail at the nearest cell, or the
    // boat's fastest allowed sail.
    [[nodiscard]] boat::Sail best_sail(double twa, double tws) const;
};

}  // namespace mrv::search
