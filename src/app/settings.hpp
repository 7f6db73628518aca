#pragma once
// The user's settings: the record, its defaults and the normalisation every copy goes through
// before it is used, written or answered.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "base/json_source.hpp"

namespace mrv::app {

// The maker's file host, the default of `filesUrl`. A reserved name until a real host is named,
// so that nothing is sent to a host nobody runs.
inline constexpr std::string_view kDefaultFilesUrl = "https://files.marovane.example/";

struct Settings {
    std::uint16_t port = 8083;
    std::optional<std::string> data_dir;
    bool fetch = true;
    std::vector<std::string> models{"gfs"};
    std::uint32_t keep_days = 3;
    std::optional<bool> keep_gfs;
    std::uint32_t forecast_days = 10;
    bool display_on_demand = true;
    std::string files_url{kDefaultFilesUrl};
    std::string update_channel = "stable";
    std::string update_url;
    bool telemetry = false;
    bool welcomed = false;
    // Sites besides the game's own that the browser extension's routes answer, such as
    // "https://beta.game.example". Written to the file only when not empty, so that a file without
    // them reads, writes and answers as it always did; never given in the array form.
    std::vector<std::string> game_origins;

    friend bool operator==(const Settings&, const Settings&) = default;
};

Settings settings_default();

// Brings a record within the settings' rules: models led by gfs, lower-cased, trimmed and
// without repeats; a port of at least 1024; a dataDir trimmed or none; keepGfs decided;
// forecastDays 10 or 16; the channel "stable" or "beta"; the addresses trimmed; the game's
// added sites trimmed, lower-cased and without blanks or repeats.
void settings_normalise(Settings& settings);

// Reads the file's text (an object, or an array of the values in key order). Keys not known are
// skipped; a key given twice is refused. Does not normalise.
Result<Settings> settings_deserialize(std::string_view text);
// The same rules over a parsed object.
Result<Settings> settings_deserialize(const nlohmann::ordered_json& value);
// The text's reading with the reader's own error, for callers that word it themselves.
std::expected<Settings, json::ReadError> settings_deserialize_detailed(std::string_view text);
// Adds the game's sites of a text that the record reader took (they are read apart from the
// record, being no part of its array form).
Result<void> settings_game_origins(std::string_view text, Settings& settings);
// The file's text as settings_deserialize reads it, its errors in the words of the person who
// edits the file: the setting and what it takes ("port must be a whole number from 1024 to
// 65535"), with the line and column.
Result<Settings> settings_read_file(std::string_view text);

// The 13 keys in their order.
nlohmann::ordered_json settings_serialize(const Settings& settings);
// Compact text, no white space between tokens.
std::string settings_compact(const Settings& settings);
// The file's form: two spaces per level, one key a line, no line end after the last brace.
std::string settings_pretty(const Settings& settings);

// Reads the file (the defaults when there is none) and normalises it.
Result<Settings> settings_read(const std::filesystem::path& path);
// Reads the file (the defaults when there is none), normalises it and writes it back.
Result<Settings> settings_load(const std::filesystem::path& path);
// Writes the file through `settings.json.tmp` beside it, moved over the file.
Result<void> settings_save(const Settings& settings, const std::filesystem::path& path);

}  // namespace mrv::app
