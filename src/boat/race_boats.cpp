/*
 * Picks the boats for a leg by polar id. indexed_boats flattens the loaded rules into plain
 * entries and the span form of leg_boats filters them, so the choice itself needs no rules.
 */
#include "boat/race_boats.hpp"

#include "boat/rules.hpp"

namespace mrv::boat {

bool is_leg_boat(const IndexedBoat& entry, std::uint32_t polar_id) {
    return entry.polar_id == polar_id && entry.status == "current" && entry.built;
}

std::vector<std::string> leg_boats(std::span<const IndexedBoat> index, std::uint32_t polar_id) {
    std::vector<std::string> ids;
    for (const IndexedBoat& entry : index) {
        if (is_leg_boat(entry, polar_id)) ids.emplace_back(entry.id);
    }
    return ids;
}

std::vector<IndexedBoat> indexed_boats(const Rules& rules) {
    std::vector<IndexedBoat> out;
    out.reserve(rules.index.boats.size());
    for (const BoatEntry& e : rules.index.boats) {
        // An entry without a boat stays listed with `built` false, and is_leg_boat turns it down.
        out.push_back({e.id, e.polar_id, e.status, boat_by_id(rules, e.id) != nullptr});
    }
    return out;
}

std::vector<std::string> leg_boats(const Rules& rules, std::uint32_t polar_id) {
    return leg_boats(indexed_boats(rules), polar_id);
}

}  // namespace mrv::boat
