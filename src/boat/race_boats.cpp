#include "boat/race_boats.hpp"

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

}  // namespace mrv::boat
