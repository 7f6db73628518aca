#pragma once
// The restricted zones kept from players' games, one entry a race, and their file: a JSON
// object from race id to {updated, zones}, ids in byte order, indented by two spaces.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/time_forms.hpp"
#include "boat/race.hpp"

namespace mrv::feed {

struct KeptZones {
    Instant updated{};  // the last change
    std::vector<boat::RaceZone> zones;
};

// By race id, in byte order.
using KeptZonesMap = std::map<std::string, KeptZones, std::less<>>;

// The file's bytes as kept zones; a race id given twice at the top keeps its later entry.
Result<KeptZonesMap> read_kept_zones(std::string_view bytes);

// The file's bytes.
std::string write_kept_zones_text(const KeptZonesMap& kept);

// Whether two lists of zones are the same: names, point counts and every coordinate.
bool same_zones(const std::vector<boat::RaceZone>& a, const std::vector<boat::RaceZone>& b);

}  // namespace mrv::feed
