#pragma once
// A fresh temporary folder holding a data directory, and an API configuration over it with the
// packaged rules, no land and fetching off.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "api/api_config.hpp"
#include "api/temp_dir.hpp"
#include "base/log_capture.hpp"

namespace mrv::api::test {

namespace fs = std::filesystem;

using testing_support::TempDir;

inline void write_bytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline ApiConfig base_config(const fs::path& root) {
    ApiConfig c;
    c.data_dir = root / "data";
    c.rules_dir = MRV_SOURCE_DIR "/rules";
    c.land = "none";
    c.gfs_leads = "0-120/1,123-384/3";
    return c;
}

using mrv::testing_support::LogCapture;

}  // namespace mrv::api::test
