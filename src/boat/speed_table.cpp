/*
 * Builds the dense table of best sail and speed, then condenses each wind column into its top
 * speed and best VMG angles. build_speed_table allocates the lists, fill_cells writes them and
 * summarise_columns reads them back, so that order is fixed. speed_table puts the boat's cache in
 * front, so callers share finished tables that are const.
 */
#include "boat/speed_table.hpp"

#include <cmath>
#include <limits>
#include <new>

#include "base/fatal.hpp"
#include "boat/speed_table_memory.hpp"
#include "boat/table_cache.hpp"
#include "geometry/geodesy.hpp"

namespace mrv::boat {
namespace {

// fill_cells writes only ids 1 to 7; the fallback merely gives the optional a value for other
// bytes.
Sail sail_or_jib(std::uint8_t id) { return sail_from_id(id).value_or(Sail::Jib); }

void fill_cells(const Boat& boat, Options options, bool clamp, SpeedTable& table) {
    const TableGrid grid(boat, options);
    const SailMask allowed = allowed_sails(options);
    std::array<TableRow, kSailCount> speeds{};
    TableRow factors{};
    std::vector<float> scratch;
    for (std::size_t r = 0; r < kTableRows; ++r) {
        const float twa = table_row_twa(r);
        // The angle's bracket depends on the row alone, so it is found once and used for each
        // allowed sail.
        const AxisBracket row = bracket_axis(boat.twa, twa);
        for (std::size_t i = 0; i < kSailCount; ++i) {
            // Rows of sails that are not allowed are left unfilled, and the selection below must
            // skip them with the same mask.
            if ((allowed & (1u << i)) != 0) grid.table_speeds(static_cast<Sail>(i + 1), row, scratch, speeds[i]);
        }
        grid.speed_factors(twa, factors);
        const std::size_t first = table_cell_index(r, 0);
        for (std::size_t c = 0; c < kTableColumns; ++c) {
            // The first allowed sail strictly faster than every earlier one, from 0: ties keep
            // the lower id, and no sail above 0 leaves Jib at 0.
            float best = 0.0f;
            std::uint8_t best_sail = sail_id(Sail::Jib);
            for (std::size_t i = 0; i < kSailCount; ++i) {
                if ((allowed & (1u << i)) == 0) continue;
                if (speeds[i][c] > best) {
                    best = speeds[i][c];
                    best_sail = static_cast<std::uint8_t>(i + 1);
                }
            }
            // The factor and the cap come after the choice: one factor serves all sails in the
            // cell, and capping earlier would turn different speeds into ties that the lower id
            // wins.
            table.speed[first + c] = capped_speed(boat, best * factors[c], clamp);
            table.sail[first + c] = best_sail;
        }
    }
}

// The scan of each column down the rows, done row by row for every column at once so that
// the table is read in memory order.
void summarise_columns(const Boat& boat, bool clamp, SpeedTable& table) {
    // top starts at minus infinity so that row 0 can take it even with speed 0. up and down start
    // at 0, so only a VMG truly towards or away from the wind replaces the default rows, first for
    // up and last for down.
    struct Scan {
        float top = -std::numeric_limits<float>::infinity();
        std::size_t top_row = 0;
        float up = 0;
        std::size_t up_row = 0;
        float down = 0;
        std::size_t down_row = kTableRows - 1;
    };
    std::vector<Scan> scans(kTableColumns);
    for (std::size_t r = 0; r < kTableRows; ++r) {
        const float cos_twa = std::cos(table_row_twa(r) * geometry::kDegToRadF32);
        const float* speeds = table.speed.data() + table_cell_index(r, 0);
        for (std::size_t c = 0; c < kTableColumns; ++c) {
            Scan& scan = scans[c];
            const float s = speeds[c];
            // Positive upwind and negative downwind, taken from speeds that are already capped
            // when clamp is set.
            const float vmg = cos_twa * s;
            // Strict comparisons here and below keep the smallest angle on a tie. If a cap of 28
            // is reached at both 100 and 110 degrees, the top is reported at 100.
            if (s > scan.top) {
                scan.top = s;
                scan.top_row = r;
            }
            if (vmg > scan.up) {
                scan.up = vmg;
                scan.up_row = r;
            }
            if (vmg < scan.down) {
                // The best downwind VMG is the most negative one; its sign is turned when the
                // summary is written.
                scan.down = vmg;
                scan.down_row = r;
            }
        }
    }
    table.columns.resize(kTableColumns);
    for (std::size_t c = 0; c < kTableColumns; ++c) {
        const Scan& scan = scans[c];
        ColumnSummary& out = table.columns[c];
        const auto cell = [&](std::size_t row) { return table_cell_index(row, c); };
        out.tws = table_column_tws(c);
        out.top_twa = table_row_twa(scan.top_row);
        out.top_speed = table.speed[cell(scan.top_row)];
        out.top_sail = sail_or_jib(table.sail[cell(scan.top_row)]);
        out.up_twa = table_row_twa(scan.up_row);
        out.up_vmg = scan.up;
        out.up_speed = table.speed[cell(scan.up_row)];
        out.up_sail = sail_or_jib(table.sail[cell(scan.up_row)]);
        out.down_twa = table_row_twa(scan.down_row);
        // Negating a plain 0 would give -0.0, so a column with no downwind VMG is written as 0
        // directly.
        out.down_vmg = scan.down == 0.0f ? 0.0f : -scan.down;
        out.down_speed = table.speed[cell(scan.down_row)];
        out.down_sail = sail_or_jib(table.sail[cell(scan.down_row)]);
        // A capped top equals the limit exactly, hence >=; a top that reaches the limit without
        // being lowered counts too, unlike in boat_speed, where capped needs a raw speed above it.
        out.top_capped = clamp && boat.max_speed && out.top_speed >= *boat.max_speed;
    }
}

}  // namespace

SpeedTable build_speed_table(const Boat& boat, Options masked_options, bool clamp) {
    SpeedTable table;
    table.options = masked_options;
    table.clamp = clamp;
    table.speed = new_table_list<float>(0.0f);
    table.sail = new_table_list<std::uint8_t>(sail_id(Sail::Jib));
    fill_cells(boat, masked_options, clamp, table);
    summarise_columns(boat, clamp, table);
    return table;
}

SpeedTablePtr speed_table(const Boat& boat, Options options, bool clamp) {
    // The build below uses the key's masked options, not the caller's, so the stored table matches
    // its key whichever caller came first.
    const TableKey key{static_cast<Options>(options & kTableOptionMask), clamp};
    return boat.caches.speed_tables.get(key, [&] {
        try {
            return std::make_shared<const SpeedTable>(build_speed_table(boat, key.options, key.clamp));
        } catch (const std::bad_alloc&) {
            fatal("out of memory for a speed table");
        }
    });
}

}  // namespace mrv::boat
