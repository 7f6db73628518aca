#pragma once
// Loading the land index named by the land setting: "none", a resolution letter whose file lies
// in the data directory's "land" folder, or a path ending in ".bin".
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/error.hpp"
#include "feed/feed_state.hpp"

namespace mrv::feed {

// The file a land setting names (other than "none").
std::filesystem::path land_index_path(const std::filesystem::path& data_dir, std::string_view land);

// Null for "none", and for "f" while its file is not in the data directory yet (a warning then
// says so); else the index read, or the reader's error.
Result<SharedLand> load_land_index(const std::filesystem::path& data_dir, std::string_view land);

struct LoadedLand {
    SharedLand index;
    LandOrigin origin = LandOrigin::none;
};

// The land in force at start: as load_land_index, except that for "f" without a file in the data
// folder the program's own index (`packaged`, when given) is read instead.
Result<LoadedLand> load_start_land(const std::filesystem::path& data_dir, std::string_view land,
                                   const std::optional<std::filesystem::path>& packaged);

}  // namespace mrv::feed
