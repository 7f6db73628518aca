/*
 * Builds the API's configuration in two layers: fixed defaults for the given folders, then the
 * user's settings over them. Model ids and game origins are checked one by one, and a bad one is
 * dropped with a warning while the rest stay. The race list's address is derived from the file
 * host's root in both layers, so the two change together.
 */
#include "app/app_api_config.hpp"

#include <string>

#include "app/folders.hpp"
#include "base/log.hpp"
#include "fetch/model.hpp"
#include "http/game_origins.hpp"

namespace mrv::app {
namespace {

// The race list's address below a file host's root.
std::string race_list_under(std::string_view root) {
    while (root.ends_with('/')) root.remove_suffix(1);
    return std::string(root) + "/races/list.json";
}

}  // namespace

api::ApiConfig default_api_config(const std::filesystem::path& data_dir, const std::filesystem::path& rules_dir) {
    // The rest are the configuration's own defaults.
    api::ApiConfig config;
    config.data_dir = data_dir;
    config.rules_dir = rules_dir;
    config.gfs_leads = kLeads16Days;
    config.models = {"gfs", "ecmwf-ifs", "ecmwf-aifs", "aigfs", "gdps", "icon-eu"};
    config.race_list = race_list_under(kDefaultFilesUrl);
    config.keep_gfs = true;
    return config;
}

api::ApiConfig api_config_from(const Settings& settings, const std::filesystem::path& data_dir,
                               const std::filesystem::path& rules_dir) {
    api::ApiConfig config = default_api_config(data_dir, rules_dir);
    config.fetch = settings.fetch;
    // The settings' list replaces the default models rather than adding to them, so an empty list
    // leaves none.
    config.models.clear();
    for (const std::string& id : settings.models) {
        if (fetch::model_by_id(id)) {
            config.models.push_back(id);
        } else {
            logger("mrv_app_lib")->warn("the settings name a model this program does not know, left out: {}", id);
        }
    }
    config.keep_days = settings.keep_days;
    // There are just two lengths: 10 days or fewer reads leads up to 240 hours, 11 or more up to
    // 384.
    config.gfs_leads = settings.forecast_days < 11 ? kLeads10Days : kLeads16Days;
    config.display_on_demand = settings.display_on_demand;
    // An empty address keeps the default race list and leaves files_url as the configuration has
    // it.
    if (!settings.files_url.empty()) {
        config.files_url = settings.files_url;
        config.race_list = race_list_under(settings.files_url);
    }
    // A setting left out means false here, although the defaults above say true.
    config.keep_gfs = settings.keep_gfs.value_or(false);
    for (const std::string& origin : settings.game_origins) {
        if (http::is_web_origin(origin)) {
            config.game_origins.push_back(origin);
        } else {
            logger("mrv_app_lib")->warn("the settings name a game site that is no web origin, left out: {}", origin);
        }
    }
    // Hangs off the default data folder, not the data_dir passed in, so moving the data does not
    // move it.
    if (auto dir = default_data_dir()) config.lab_dir = lab_dir(*dir);
    return config;
}

}  // namespace mrv::app
