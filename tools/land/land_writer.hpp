#pragma once
// Writes "MRVLAND1" land index files from polygons: small hand-made shapes for tests, and
// Natural Earth's land for benchmarks and local runs.
//
// Land is the even-odd inside of all the rings. A cell that no edge touches takes the state of
// its centre (byte 0 or 1); a cell that edges touch is a coast cell whose 1/80° sub-cells are
// "edged" when an edge touches them (listing those edges), else "full" when their centre is
// inside. Coordinates are rounded to f32 before anything is decided, so that the stored edges
// and the computed bits agree.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "geometry/polygon.hpp"
#include "land/closures.hpp"

namespace mrv::land_writer {

struct Edge {
    double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
    // A coastline edge is stored and tested. A closing edge only closes a ring beyond the grid's
    // borders (along a pole or at ±180°) for the inside test: it must not part land from water
    // inside the grid.
    bool coast = true;
};

struct LandShapes {
    std::string source = "hand-made test shapes";
    std::vector<Edge> edges;
    std::vector<land::Closure> closures;
    // When set, written as the closures section as it is, instead of `closures`.
    std::optional<std::string> closures_json;

    // A closed ring of (lon, lat) coastline, last point joined to the first; its longitudes are
    // made continuous (each within 180° of the one before).
    void add_ring(std::span<const geometry::LonLat> ring);
    // The rectangle between two corners, as a ring.
    void add_box(double lon_min, double lat_min, double lon_max, double lat_max);
    // A ring given edge by edge, with continuous longitudes. Where it reaches beyond ±180° a copy
    // shifted by 360° is added, so that both sides of the date line see it.
    void add_ring_edges(std::vector<Edge> ring);
};

// The file's bytes.
std::string build_index(const LandShapes& shapes);

// Builds the index and writes it to `path` (through a temporary sibling renamed over it).
Result<void> write_index(const LandShapes& shapes, const std::string& path);

}  // namespace mrv::land_writer
