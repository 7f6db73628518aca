#pragma once
// The headless server's configuration file: every field of the API's configuration under its own
// name, plus the server's port, the page folder and, for tests, the instant the API's clock
// starts at. Unknown keys are refused, so a misspelt key is caught.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "api/api_config.hpp"
#include "base/error.hpp"
#include "base/time_forms.hpp"

namespace mrv::headless {

struct HeadlessConfig : api::ApiConfig {
    std::uint16_t port = 0;  // 0: any free port
    std::optional<std::filesystem::path> web_dir;
    std::optional<Instant> clock_start;  // none: the real time
};

// What the program sets when a key is absent: the API's defaults, with the leads the program gives.
inline constexpr std::string_view kDefaultGfsLeads = "0-120/1,123-384/3";

Result<HeadlessConfig> read_headless_config(const std::filesystem::path& path);

}  // namespace mrv::headless
