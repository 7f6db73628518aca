#pragma once
// The boats that sail a leg: the boat index's current boats of the leg's polar id.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::boat {

// What the choice reads of one entry of the boat index.
struct IndexedBoat {
    std::string_view id;
    std::uint32_t polar_id = 0;
    std::string_view status;  // "current" for the boats in use
    bool built = false;  // the rules hold a boat under this id
};

// The entry has the polar id, its status is exactly "current", and its boat was built.
bool is_leg_boat(const IndexedBoat& entry, std::uint32_t polar_id);

// The ids of the leg's boats, in index order.
std::vector<std::string> leg_boats(std::span<const IndexedBoat> index, std::uint32_t polar_id);

struct Rules;

// The index entries of the loaded rules as the choice reads them; the views point into
// `rules`, which must outlive the list.
std::vector<IndexedBoat> indexed_boats(const Rules& rules);

// The leg's boats among the loaded rules.
std::vector<std::string> leg_boats(const Rules& rules, std::uint32_t polar_id);

}  // namespace mrv::boat
