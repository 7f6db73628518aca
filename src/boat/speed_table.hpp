#pragma once
// The best allowed sail and its speed on the dense grid for one boat, one option set and one
// cap flag, with a summary per wind speed (top speed, best upwind and downwind VMG).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "boat/boat.hpp"
#include "boat/options.hpp"
#include "boat/sail.hpp"
#include "boat/speed_table_grid.hpp"

namespace mrv::boat {

// One column of the table: its wind speed and the rows that give its top speed and its best
// VMG up and down wind, each with the cell's speed and sail.
struct ColumnSummary {
    float tws = 0;
    float top_twa = 0;
    float top_speed = 0;
    Sail top_sail = Sail::Jib;
    float up_twa = 0;  // none upwind: row 0
    float up_vmg = 0;  // 0 when none
    float up_speed = 0;
    Sail up_sail = Sail::Jib;
    float down_twa = 180;  // none downwind: row 1800
    float down_vmg = 0;  // positive; 0 when none
    float down_speed = 0;
    Sail down_sail = Sail::Jib;
    bool top_capped = false;  // capping asked, and the top speed reaches the boat's top speed
};

struct SpeedTable {
    std::vector<float> speed;  // kTableCells: the best allowed sail's speed
    std::vector<std::uint8_t> sail;  // kTableCells: that sail's id; Jib where none beats 0
    std::vector<ColumnSummary> columns;  // kTableColumns
    Options options = 0;  // masked with 31
    bool clamp = false;
};

using SpeedTablePtr = std::shared_ptr<const SpeedTable>;

// The shared table of (options & 31, clamp) from the boat's "table cache", built on first use
// outside the lock; the first table inserted for a key wins.
SpeedTablePtr speed_table(const Boat& boat, Options options, bool clamp);

// A new table, built in the calling thread. Each cell is exactly boat_speed's speed and sail
// with no sail given, at the row's angle and the column's wind.
SpeedTable build_speed_table(const Boat& boat, Options masked_options, bool clamp);

}  // namespace mrv::boat
