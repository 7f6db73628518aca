#pragma once
// The API's configuration: filled once by the program's set-up (or the headless test server)
// and read once by build_state.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fetch/mirror_overrides.hpp"

namespace mrv::api {

struct ApiConfig {
    std::filesystem::path data_dir;
    std::filesystem::path rules_dir;
    std::string game_delay = "6h";
    std::string land = "f";  // "none", a resolution letter, or a path ending in ".bin"
    // The land index the program carries: in force for "f" while the data folder holds none.
    std::optional<std::filesystem::path> packaged_land;
    std::string gfs_leads;
    std::string every = "5m";
    std::string gfs_every_publishing = "1m";
    std::vector<std::string> gfs_mirrors{"aws", "gcs", "azure"};
    std::vector<std::string> models;
    std::optional<std::string> race_list;
    std::optional<std::string> game_rules;
    std::optional<std::string> files_url;
    std::optional<std::filesystem::path> lab_dir;
    // Web origins the extension's routes answer besides the game's own (game_origins.hpp).
    std::vector<std::string> game_origins;
    std::uint64_t runs = 2;
    std::uint64_t workers = 4;
    std::uint32_t keep_days = 3;
    bool fetch = false;
    bool game_watch = false;
    bool display_on_demand = false;
    bool keep_gfs = false;
    // For tests only: models fetched from a loopback host instead of their mirrors. Set by the
    // headless server's configuration, never by the settings file.
    fetch::MirrorOverrides mirror_overrides;
};

}  // namespace mrv::api
