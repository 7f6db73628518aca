#pragma once
// Restricted zones prepared for the search: points in a continuous longitude, and a box.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geometry/polygon.hpp"

namespace mrv::gates {

// A zone as a race gives it: an optional name and its vertices as (lat, lon).
struct ZoneVertex {
    double lat = 0.0;
    double lon = 0.0;
};
struct ZoneOutline {
    std::optional<std::string> name;
    std::vector<ZoneVertex> vertices;
};

struct ZoneBox {
    double lat_min = 0.0;
    double lat_max = 0.0;
    double lon_min = 0.0;
    double lon_max = 0.0;
};

// One zone ready for the search. Its longitudes are continuous: each within 180° of the one
// before, so a zone across 180° stays one polygon, with longitudes beyond ±180 where needed.
struct ZonePolygon {
    std::vector<geometry::LonLat> points;
    std::optional<std::string> name;
    ZoneBox box;  // an empty zone has +∞ minima and -∞ maxima
};

// Appends one ZonePolygon per zone, in order, to `out`.
void prepare_zones(std::span<const ZoneOutline> zones, std::vector<ZonePolygon>& out);

}  // namespace mrv::gates
