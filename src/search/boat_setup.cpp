/*
 * Builds the read-only boat set-up from a boat, its options and the request's flags, and answers
 * which sail is best. The choice between dense tables and the boat itself is made once in `make`;
 * later calls follow whichever the variant holds.
 */
#include "search/boat_setup.hpp"

#include <cmath>
#include <utility>

#include "base/fatal.hpp"
#include "boat/speed_model.hpp"
#include "boat/speed_table_grid.hpp"
#include "search/table_speeds.hpp"

namespace mrv::search {
namespace {

TableSpeeds table_speeds(const boat::Boat& b, boat::Options options, bool clamp) {
    TableSpeeds t;
    t.speed = boat::speed_table(b, options, clamp);
    t.sails = boat::sail_tables(b, options, clamp);
    expect(t.speed && t.speed->sail.size() == boat::kTableCells && t.speed->speed.size() == boat::kTableCells,
           "a speed table that does not cover the grid");
    // A plain pointer into the table that t.speed holds, as t.sail's are into t.sails: valid only
    // while those tables live.
    t.best_sail = t.speed->sail.data();
    for (std::size_t i = 0; i < boat::kSailCount; ++i) {
        const auto& table = t.sails->tables[i];
        // A sail without a table keeps its default entry in t.sail.
        if (table.empty()) continue;
        // The step reads any cell of a table through its plain view: a short one would be read past.
        expect(table.size() == boat::kTableCells, "a sail table that does not cover the grid");
        t.sail[i] = table.data();
    }
    return t;
}

}  // namespace

BoatFlags BoatFlags::from_request(std::uint32_t flags) {
    BoatFlags f;
    // Example: 0x01000101 reads as the turn rule, capped, curves instead of flat timers, and
    // stamina on. Any non-zero value in byte 2 or 3 switches its flag on, while the cap looks at
    // bit 8 alone.
    f.gybe_rule = (flags & 0xffu) == kFlagTurnRule ? GybeRule::turn : GybeRule::end_angle;
    f.clamp = (flags & kFlagClamp) != 0;
    f.simple = ((flags >> 16) & 0xffu) != 0;
    f.stamina = ((flags >> 24) & 0xffu) != 0;
    return f;
}

BoatSetup BoatSetup::make(boat::BoatPtr boat, boat::Options options, BoatFlags flags, bool tables) {
    expect(boat != nullptr, "a boat set-up without a boat");
    BoatSetup s;
    s.clamp = flags.clamp;
    s.options = options;
    s.change_above = static_cast<double>(boat->change_above);
    s.gybe_rule = flags.gybe_rule;
    s.simple = flags.simple;
    s.stamina = flags.stamina;
    s.allowed = boat::allowed_sails(options);
    if (tables) {
        s.speeds = table_speeds(*boat, options, s.clamp);
    } else {
        // The boat is copied here and moved only at the end, since both branches still need it.
        s.speeds = boat;
    }
    s.boat = std::move(boat);
    return s;
}

boat::Sail BoatSetup::best_sail(double twa, double tws) const {
    if (const TableSpeeds* t = tables()) {
        return static_cast<boat::Sail>(table_sail_at(*t, table_bracket(twa, tws).nearest));
    }
    return boat::boat_speed(*boat, static_cast<float>(std::fabs(twa)), static_cast<float>(tws), options, 0, clamp).sail;
}

}  // namespace mrv::search
