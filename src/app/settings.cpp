/*
 * Brings a settings record to its normal form in place, correcting odd values instead of refusing
 * them. A second pass over the same record changes nothing.
 */
#include "app/settings.hpp"

#include <algorithm>
#include <utility>

#include "base/ascii_case.hpp"
#include "base/unicode_trim.hpp"

namespace mrv::app {
namespace {

constexpr std::uint16_t kDefaultPort = 8083;
constexpr std::uint16_t kLowestPort = 1024;

std::string trimmed(std::string_view text) { return std::string(trim_unicode(text)); }

std::vector<std::string> normal_models(const std::vector<std::string>& given) {
    // Starting from gfs keeps it first and makes a given one a repeat: "ECMWF-IFS", " GFS "
    // becomes gfs, ecmwf-ifs.
    std::vector<std::string> models{"gfs"};
    for (const std::string& id : given) {
        std::string model = ascii_lower(trim_unicode(id));
        if (model.empty() || std::ranges::find(models, model) != models.end()) continue;
        models.push_back(std::move(model));
    }
    return models;
}

std::vector<std::string> normal_origins(const std::vector<std::string>& given) {
    std::vector<std::string> origins;
    for (const std::string& text : given) {
        std::string origin = ascii_lower(trim_unicode(text));
        if (origin.empty() || std::ranges::find(origins, origin) != origins.end()) continue;
        origins.push_back(std::move(origin));
    }
    return origins;
}

}  // namespace

Settings settings_default() { return Settings{}; }

void settings_normalise(Settings& s) {
    s.models = normal_models(s.models);
    // Port 80 becomes 8083. The upper limit needs no test, since the type ends at 65535.
    if (s.port < kLowestPort) s.port = kDefaultPort;
    if (s.data_dir) {
        std::string dir = trimmed(*s.data_dir);
        if (dir.empty()) {
            s.data_dir.reset();
        } else {
            s.data_dir = std::move(dir);
        }
    }
    // This must follow the trimming of data_dir, so that a blank folder counts as none and gives
    // false. A value already decided is kept.
    if (!s.keep_gfs) s.keep_gfs = s.data_dir.has_value();
    // Any number is taken to one of the two: 10 or less gives 10, 11 or more gives 16.
    s.forecast_days = s.forecast_days < 11 ? 10 : 16;
    s.files_url = trimmed(s.files_url);
    if (s.update_channel != "beta") s.update_channel = "stable";
    s.update_url = trimmed(s.update_url);
    s.game_origins = normal_origins(s.game_origins);
}

}  // namespace mrv::app
