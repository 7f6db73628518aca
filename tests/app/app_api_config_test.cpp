// The API's configuration as the settings make it.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_api_config.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

namespace fs = std::filesystem;

// Checks how user settings turn into the API's configuration. A table drives the first test: a
// case changes a fresh Settings, applies the matching change to an expected ApiConfig that starts
// from the settings' defaults, and the result of api_config_from is compared with it field by
// field. The second test pins default_api_config, which takes no settings and gives other values,
// such as longer leads, more models and no fetching.
TEST(AppApiConfig, DefaultsThenTheSettings) {
    test_support::TempDir dir("mrv-config");
    ::setenv("XDG_DATA_HOME", (dir.path() / "share").c_str(), 1);
    // The lab folder is not passed to api_config_from, so it has to be found through
    // XDG_DATA_HOME, which must be set before the first case runs.
    const fs::path default_data = dir.path() / "share" / "com.marovane.marovane";
    struct Case {
        std::string name;
        std::function<void(Settings&)> change;
        std::function<void(api::ApiConfig&)> expect;  // from the settings' defaults
    };
    const std::vector<Case> cases = {
        {"the defaults", [](Settings&) {}, [](api::ApiConfig&) {}},
        {"forecastDays 16", [](Settings& s) { s.forecast_days = 16; },
         [](api::ApiConfig& c) { c.gfs_leads = "0-120/1,123-384/3"; }},
        {"filesUrl empty", [](Settings& s) { s.files_url = ""; },
         [](api::ApiConfig& c) {
             // An empty address leaves files_url without a value, yet the race list still falls
             // back to the built-in address.
             c.files_url.reset();
             c.race_list = "https://files.marovane.example/races/list.json";
         }},
        {"filesUrl with two slashes", [](Settings& s) { s.files_url = "http://127.0.0.1:23999/x//"; },
         [](api::ApiConfig& c) {
             // The setting is kept as typed, but the race list is joined with a single slash:
             // "x//" gives "x/races/list.json".
             c.files_url = "http://127.0.0.1:23999/x//";
             c.race_list = "http://127.0.0.1:23999/x/races/list.json";
         }},
        {"a moved data folder keeps the lab folder", [](Settings& s) { s.data_dir = "/srv/elsewhere"; },
         [](api::ApiConfig& c) { c.data_dir = "/srv/elsewhere"; }},
        {"an unknown model is left out",
         [](Settings& s) {
             // Only the unknown name is dropped; the order of the others stays.
             s.models = {"gfs", "nosuchmodel", "icon-eu"};
         },
         [](api::ApiConfig& c) {
             c.models = {"gfs", "icon-eu"};
         }},
        {"the plain switches",
         [](Settings& s) {
             s.fetch = false;
             s.keep_days = 9;
             s.display_on_demand = false;
             s.keep_gfs = true;
         },
         [](api::ApiConfig& c) {
             c.fetch = false;
             c.keep_days = 9;
             c.display_on_demand = false;
             c.keep_gfs = true;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Settings settings;
        k.change(settings);
        const fs::path data = settings.data_dir ? fs::path(*settings.data_dir) : default_data;
        api::ApiConfig expected;
        expected.data_dir = default_data;
        expected.rules_dir = "/r";
        // The last lead is the forecast's length in hours: 240 is 10 days, and the case with 16
        // days ends at 16 * 24 = 384.
        expected.gfs_leads = "0-120/1,123-240/3";
        expected.models = {"gfs"};
        expected.race_list = "https://files.marovane.example/races/list.json";
        expected.files_url = "https://files.marovane.example/";
        expected.lab_dir = default_data / "lab";
        expected.fetch = true;
        expected.display_on_demand = true;
        expected.keep_gfs = false;
        // Has to run after the defaults above, or they would overwrite what the case expects.
        k.expect(expected);
        const api::ApiConfig c = api_config_from(settings, data, "/r");
        EXPECT_EQ(c.data_dir, expected.data_dir);
        EXPECT_EQ(c.rules_dir, expected.rules_dir);
        // Values compared with a literal here are the ones no case changes.
        EXPECT_EQ(c.game_delay, "6h");
        EXPECT_EQ(c.land, "f");
        EXPECT_EQ(c.gfs_leads, expected.gfs_leads);
        EXPECT_EQ(c.every, "5m");
        EXPECT_EQ(c.gfs_every_publishing, "1m");
        EXPECT_EQ(c.gfs_mirrors, (std::vector<std::string>{"aws", "gcs", "azure"}));
        EXPECT_EQ(c.models, expected.models);
        EXPECT_EQ(c.race_list, expected.race_list);
        EXPECT_FALSE(c.game_rules);
        EXPECT_EQ(c.files_url, expected.files_url);
        EXPECT_EQ(c.lab_dir, expected.lab_dir);
        EXPECT_EQ(c.runs, 2u);
        EXPECT_EQ(c.workers, 4u);
        // Unless the case sets it, this is ApiConfig's own initial value, as the defaults above
        // leave keep_days alone.
        EXPECT_EQ(c.keep_days, expected.keep_days);
        EXPECT_EQ(c.fetch, expected.fetch);
        EXPECT_FALSE(c.game_watch);
        EXPECT_EQ(c.display_on_demand, expected.display_on_demand);
        EXPECT_EQ(c.keep_gfs, expected.keep_gfs);
    }
}

TEST(AppApiConfig, DefaultConfiguration) {
    const api::ApiConfig c = default_api_config("/d", "/r");
    EXPECT_EQ(c.gfs_leads, "0-120/1,123-384/3");
    EXPECT_EQ(c.models, (std::vector<std::string>{"gfs", "ecmwf-ifs", "ecmwf-aifs", "aigfs", "gdps", "icon-eu"}));
    EXPECT_TRUE(c.keep_gfs);
    EXPECT_FALSE(c.fetch);
    EXPECT_FALSE(c.files_url);
    EXPECT_FALSE(c.lab_dir);
    // The first operand keeps an absent race list from being dereferenced, so it fails the test
    // instead.
    EXPECT_TRUE(c.race_list && c.race_list->ends_with("races/list.json"));
}

}  // namespace
}  // namespace mrv::app::test
