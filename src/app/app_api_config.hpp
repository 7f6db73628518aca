#pragma once
// The API's configuration as the program sets it: its defaults, then what the settings change.
#include <filesystem>

#include "api/api_config.hpp"
#include "app/settings.hpp"

namespace mrv::app {

// The GFS lead hours of a 10-day and of a 16-day forecast.
inline constexpr const char* kLeads10Days = "0-120/1,123-240/3";
inline constexpr const char* kLeads16Days = "0-120/1,123-384/3";

api::ApiConfig default_api_config(const std::filesystem::path& data_dir, const std::filesystem::path& rules_dir);

// The defaults, then the settings' fetch, models, keepDays, forecastDays, displayOnDemand,
// filesUrl, keepGfs and the lab folder. A model id that the model table lacks is left out with
// a warning (the settings file keeps it), so that one bad id never stops a start.
api::ApiConfig api_config_from(const Settings& settings, const std::filesystem::path& data_dir,
                               const std::filesystem::path& rules_dir);

}  // namespace mrv::app
