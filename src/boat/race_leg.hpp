#pragma once
// A leg of the game's race list, as JSON, turned into a checked race.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/error.hpp"
#include "base/time_forms.hpp"
#include "boat/race.hpp"

namespace mrv::boat {

struct LegRace {
    Race race;
    // What the race leaves out of the leg or keeps in a simpler form, in the order met.
    std::vector<std::string> notes;
};

// The race of one leg. The id and boats are taken as given, and so is the name when there is
// one (else the leg's own). Fails with the first fault of the leg or of the race it makes.
Result<LegRace> race_from_leg(const nlohmann::json& leg, std::string_view id, std::optional<std::string> name,
                              std::vector<std::string> boats);

// An object's `lat` and `lon` as numbers, with no range check; "<label> has no lat" (or lon)
// otherwise. A null `value` stands for a missing one.
Result<LatLon> json_point(const nlohmann::json* value, std::string_view label);

// An object's `date`, milliseconds since 1970 as a 64-bit integer, as a time.
Result<Instant> place_time(const nlohmann::json& value, std::string_view label);

}  // namespace mrv::boat
