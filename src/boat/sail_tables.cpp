/*
 * Fills one dense speed table per allowed sail, in parallel, and shares the result through the
 * boat's cache. sail_tables reduces the request to a key and builds through build_sail_tables,
 * which starts one thread per sail; those threads read the same const TableGrid and write to
 * separate lists. The joins must come before the result is returned.
 */
#include "boat/sail_tables.hpp"

#include <new>
#include <system_error>
#include <thread>

#include "base/fatal.hpp"
#include "boat/speed_table_memory.hpp"
#include "boat/table_cache.hpp"

namespace mrv::boat {
namespace {

std::vector<float> fill_sail(const TableGrid& grid, Sail sail, bool clamp) {
    const Boat& boat = grid.boat();
    std::vector<float> table = new_table_list<float>(0.0f);
    // Working space for table_speeds, kept across rows to reuse its memory and local to the call
    // so that threads do not share it.
    std::vector<float> scratch;
    TableRow speeds{};
    TableRow factors{};
    for (std::size_t r = 0; r < kTableRows; ++r) {
        const float twa = table_row_twa(r);
        grid.table_speeds(sail, bracket_axis(boat.twa, twa), scratch, speeds);
        grid.speed_factors(twa, factors);
        float* out = table.data() + table_cell_index(r, 0);
        for (std::size_t c = 0; c < kTableColumns; ++c) out[c] = capped_speed(boat, speeds[c] * factors[c], clamp);
    }
    return table;
}

}  // namespace

SailTables build_sail_tables(const Boat& boat, Options masked_options, bool clamp) {
    const TableGrid grid(boat, masked_options);
    SailTables out;
    out.options = masked_options;
    out.clamp = clamp;
    out.allowed = allowed_sails(masked_options);

    std::array<std::jthread, kSailCount> threads;
    for (std::size_t i = 0; i < kSailCount; ++i) {
        const Sail sail = static_cast<Sail>(i + 1);
        try {
            // sail and i are captured by value because the loop moves on while the thread runs;
            // grid, out and clamp are captured by reference and outlive the joins below.
            threads[i] = std::jthread([&, sail, i] {
                if ((out.allowed & sail_bit(sail)) == 0) return;  // its list stays empty
                try {
                    // An exception that left the thread's function would end in std::terminate, so
                    // running out of memory is caught inside the thread.
                    out.tables[i] = fill_sail(grid, sail, clamp);
                } catch (const std::bad_alloc&) {
                    fatal("out of memory for a sail table");
                }
            });
        } catch (const std::system_error&) {
            fatal("failed to spawn thread");
        }
    }
    // In sail id order; each thread has written only its own list.
    for (std::jthread& t : threads) {
        try {
            t.join();
        } catch (const std::system_error&) {
            fatal("sail table thread");
        }
    }
    return out;
}

SailTablesPtr sail_tables(const Boat& boat, Options options, bool clamp) {
    // Masked before the lookup, so options that differ only in bits outside the mask share one
    // entry.
    const TableKey key{static_cast<Options>(options & kTableOptionMask), clamp};
    return boat.caches.sail_tables.get(key, [&] {
        try {
            return std::make_shared<const SailTables>(build_sail_tables(boat, key.options, key.clamp));
        } catch (const std::bad_alloc&) {
            fatal("out of memory for a sail table");
        }
    });
}

}  // namespace mrv::boat
