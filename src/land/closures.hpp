#pragma once
// Closures: polygons across waterways that the coastline leaves open but the game closes
// (the Suez and Panama canals). The land index carries them as a JSON array.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "geometry/polygon.hpp"

namespace mrv::land {

struct Closure {
    std::string name;
    std::vector<geometry::LonLat> polygon;  // [lon, lat] pairs
    std::optional<std::string> source;
};

// Reads a JSON array of closures; only white space may follow it.
Result<std::vector<Closure>> read_closures(std::string_view text);

}  // namespace mrv::land
