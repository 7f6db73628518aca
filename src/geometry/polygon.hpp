#pragma once
// Plane polygons of longitude and latitude in degrees, shared by closures and restricted zones.
#include <span>
#include <vector>

namespace mrv::geometry {

struct LonLat {
    double lon = 0.0;
    double lat = 0.0;
};

using LonLatLine = std::vector<LonLat>;  // (lon, lat) pairs

// Even-odd test of (lon, lat) against `points` (closed implicitly, last to first), with every
// vertex's longitude taken within 180° of `lon`, so a polygon across 180° holds its points on
// either side. An empty polygon holds nothing.
bool polygon_contains(std::span<const LonLat> points, double lon, double lat);

}  // namespace mrv::geometry
