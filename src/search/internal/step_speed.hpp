#pragma once
// The speed a step sails at: the best sail with its speed, and a given sail's, from the dense
// tables (see table_speeds.hpp) or from the polar. Nothing here allocates,
// locks or calls through a pointer to a function: the search asks it for every candidate.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "boat/sail.hpp"
#include "boat/speed_table_grid.hpp"
#include "search/boat_setup.hpp"
#include "search/table_speeds.hpp"

namespace mrv::search {

struct TableSpeedAt {
    double best = 0;  // the best sail's speed
    double speed = 0;  // the given sail's speed
    std::uint8_t best_sail = 1;
};

// The best sail and its speed, and the given sail's speed, at a twa and tws. Tables: the
// SpeedTable's sail at the nearest cell, speeds blended at the bracket. Polar: the allowed
// sail with the greatest uncapped speed (a later sail only when strictly faster; none above 0
// gives Jib at 0), speeds reported capped.
TableSpeedAt table_speed_at(const BoatSetup& setup, double twa, double tws, std::uint8_t sail);

// The polar's path of `table_speed_at`, for a boat without dense tables.
TableSpeedAt polar_speed_at(const BoatSetup& setup, double twa, double tws, std::uint8_t sail);

// The same with the bracket of (twa, tws) already found; the polar path does not read it.
// Inline: every candidate asks it, twice a step with the middle wind.
inline TableSpeedAt table_speed_at(const BoatSetup& setup, const TableBracket& bracket, double twa, double tws,
                                   std::uint8_t sail) {
    const TableSpeeds* t = setup.tables();
    if (t == nullptr) return polar_speed_at(setup, twa, tws, sail);
    TableSpeedAt out;
    out.best_sail = table_sail_at(*t, bracket.nearest);
    out.best = sail_table_speed(*t, out.best_sail, bracket);
    // The same sail is the same blend: read its table once.
    out.speed = sail == out.best_sail ? out.best : sail_table_speed(*t, sail, bracket);
    return out;
}

}  // namespace mrv::search
