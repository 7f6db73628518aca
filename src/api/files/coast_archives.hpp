#pragma once
// The coast tile archives the map draws: OpenStreetMap's coastline and GSHHG's, each a PMTiles
// file in the data folder's map/ or on the file host's.
#include <array>
#include <string_view>

namespace mrv::api {

inline constexpr std::string_view kCoastOsmArchive = "coast.pmtiles";
inline constexpr std::string_view kCoastGshhgArchive = "coast-gshhg.pmtiles";
inline constexpr std::array<std::string_view, 2> kCoastArchives{kCoastOsmArchive, kCoastGshhgArchive};

}  // namespace mrv::api
