#pragma once
// Land polygons from a TopoJSON topology (as world-atlas ships Natural Earth), on the sphere:
// arcs may cross 180° and a ring may go round a pole. They become plane rings for the writer:
// longitudes made continuous, and a ring round a pole closed along that pole.
#include <string_view>

#include "base/error.hpp"
#include "land_writer.hpp"

namespace mrv::land_writer {

// Adds every polygon ring of the topology's object `object` to `shapes`.
Result<void> add_topojson_land(std::string_view text, std::string_view object, LandShapes& shapes);

}  // namespace mrv::land_writer
