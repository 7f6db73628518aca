#pragma once
// Every sail's speed on the dense grid for one boat, one option set and one cap flag: the
// tables that the route search reads instead of interpolating the polar at each heading.
#include <array>
#include <memory>
#include <vector>

#include "boat/boat.hpp"
#include "boat/options.hpp"
#include "boat/sail.hpp"
#include "boat/speed_table_grid.hpp"

namespace mrv::boat {

struct SailTables {
    // In sail id order; kTableCells speeds for a sail the options allow, empty otherwise.
    std::array<std::vector<float>, kSailCount> tables;
    Options options = 0;  // masked with 31
    bool clamp = false;
    SailMask allowed = 0;

    [[nodiscard]] const std::vector<float>& table(Sail sail) const { return tables[sail_index(sail)]; }
};

using SailTablesPtr = std::shared_ptr<const SailTables>;

// The shared tables of (options & 31, clamp) from the boat's "sail table cache", built on first
// use outside the lock; the first table inserted for a key wins.
SailTablesPtr sail_tables(const Boat& boat, Options options, bool clamp);

// A new table, each allowed sail filled on a thread of its own. Each cell is exactly the speed
// that boat_speed gives for that sail at the row's angle and the column's wind.
SailTables build_sail_tables(const Boat& boat, Options masked_options, bool clamp);

}  // namespace mrv::boat
