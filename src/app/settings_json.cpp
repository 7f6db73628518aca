// The settings as JSON: read with the strict record reader, written in key order.
#include <utility>

#include "app/settings.hpp"
#include "base/json_reader.hpp"

namespace mrv::app {
namespace {

const json::Record<Settings>& settings_record() {
    static const Settings d;
    static const auto record =
        json::Record<Settings>("Settings", json::UnknownKeys::ignore)
            .defaulted("port", &Settings::port, json::integer<std::uint16_t>(), d.port)
            .optional("dataDir", &Settings::data_dir, json::text())
            .defaulted("fetch", &Settings::fetch, json::boolean(), d.fetch)
            .defaulted("models", &Settings::models, json::list_of(json::text()), d.models)
            .defaulted("keepDays", &Settings::keep_days, json::integer<std::uint32_t>(), d.keep_days)
            .optional("keepGfs", &Settings::keep_gfs, json::boolean())
            .defaulted("forecastDays", &Settings::forecast_days, json::integer<std::uint32_t>(), d.forecast_days)
            .defaulted("displayOnDemand", &Settings::display_on_demand, json::boolean(), d.display_on_demand)
            .defaulted("filesUrl", &Settings::files_url, json::text(), d.files_url)
            .defaulted("updateChannel", &Settings::update_channel, json::text(), d.update_channel)
            .defaulted("updateUrl", &Settings::update_url, json::text(), d.update_url)
            .defaulted("telemetry", &Settings::telemetry, json::boolean(), d.telemetry)
            .defaulted("welcomed", &Settings::welcomed, json::boolean(), d.welcomed)
            // In the array form, values left off take their defaults.
            .array_min(0);
    return record;
}

// The game's added sites are read apart from the record: they are no part of the array form,
// whose values stay the thirteen settings.
constexpr const char* kGameOrigins = "gameOrigins";

Result<void> read_game_origins(const nlohmann::ordered_json& value, Settings& settings) {
    if (!value.is_object()) return {};
    const auto found = value.find(kGameOrigins);
    if (found == value.end() || found->is_null()) return {};
    if (!found->is_array()) return fail("`gameOrigins` must be a list of sites, such as [\"https://game.example\"]");
    for (const auto& origin : *found) {
        if (!origin.is_string()) return fail("`gameOrigins` must be a list of texts");
        settings.game_origins.push_back(origin.get<std::string>());
    }
    return {};
}

// Texts read from the file are UTF-8; one that is not (a lone surrogate escape) is written with
// the replacement character rather than failing the write.
std::string dump(const nlohmann::ordered_json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::expected<Settings, json::ReadError> settings_deserialize_detailed(std::string_view text) {
    return json::read_json(text, settings_record());
}

Result<void> settings_game_origins(std::string_view text, Settings& settings) {
    // The strict reader has taken the text: it parses, and holds no key twice.
    if (text.find(kGameOrigins) == std::string_view::npos) return {};
    return read_game_origins(nlohmann::ordered_json::parse(text, nullptr, false), settings);
}

Result<Settings> settings_deserialize(std::string_view text) {
    auto read = settings_deserialize_detailed(text);
    if (!read) return fail(read.error().to_error());
    if (auto origins = settings_game_origins(text, *read); !origins) return fail(std::move(origins.error()));
    return std::move(*read);
}

Result<Settings> settings_deserialize(const nlohmann::ordered_json& value) {
    auto read = json::read_json_value(value, settings_record());
    if (!read) return fail(read.error().to_error());
    if (auto origins = read_game_origins(value, *read); !origins) return fail(std::move(origins.error()));
    return std::move(*read);
}

nlohmann::ordered_json settings_serialize(const Settings& s) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["port"] = s.port;
    out["dataDir"] = s.data_dir ? nlohmann::ordered_json(*s.data_dir) : nlohmann::ordered_json(nullptr);
    out["fetch"] = s.fetch;
    out["models"] = nlohmann::ordered_json::array();
    for (const std::string& model : s.models) out["models"].push_back(model);
    out["keepDays"] = s.keep_days;
    out["keepGfs"] = s.keep_gfs ? nlohmann::ordered_json(*s.keep_gfs) : nlohmann::ordered_json(nullptr);
    out["forecastDays"] = s.forecast_days;
    out["displayOnDemand"] = s.display_on_demand;
    out["filesUrl"] = s.files_url;
    out["updateChannel"] = s.update_channel;
    out["updateUrl"] = s.update_url;
    out["telemetry"] = s.telemetry;
    out["welcomed"] = s.welcomed;
    if (!s.game_origins.empty()) out[kGameOrigins] = s.game_origins;
    return out;
}

std::string settings_compact(const Settings& s) { return dump(settings_serialize(s), -1); }

std::string settings_pretty(const Settings& s) { return dump(settings_serialize(s), 2); }

}  // namespace mrv::app
