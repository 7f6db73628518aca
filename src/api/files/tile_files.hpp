#pragma once
// The coast tile archives found in the data folder's map/ at start, served from disk with byte
// ranges on their own routes (which win over GET /tiles/{name}); one that arrives later is left
// to that route.
#include <filesystem>

#include "http/router.hpp"

namespace mrv::api {

// Registers GET /tiles/coast.pmtiles and /tiles/coast-gshhg.pmtiles for those of them that are
// regular files in <data_dir>/map now. Never compressed.
void add_tile_files(http::Router& router, const std::filesystem::path& data_dir);

}  // namespace mrv::api
