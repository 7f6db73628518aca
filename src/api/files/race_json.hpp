#pragma once
// A race as GET /api/races serves it.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/time_forms.hpp"
#include "boat/race.hpp"
#include "boat/rules.hpp"
#include "feed/kept_zones.hpp"

namespace mrv::api {

// Where a race's zones come from: "list" (its own leg), "game" (kept from a post) or none.
struct ZonesSource {
    std::optional<std::string> from;
    std::optional<Instant> updated;  // with "game"
};

// The ids of `boats` that name no boat of the rules, in order.
std::vector<std::string> missing_boats(std::span<const std::string> boats, const boat::Rules& rules);

// The race's object, keys in the answer's order.
nlohmann::ordered_json race_json(const boat::Race& race, const ZonesSource& zones, const boat::Rules& rules,
                                 Instant now);

// The course length in NM to one decimal (halves away from zero); none when not finite.
std::optional<double> course_nm_tenths(const boat::Race& race);

}  // namespace mrv::api
