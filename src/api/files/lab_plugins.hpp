#pragma once
// The lab: one sub-folder a plugin, each with its plugin.json, listed for the page and served
// file by file, never outside the plugin's own folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mrv::api {

// The lab host version of this system.
inline constexpr std::uint32_t kLabHostVersion = 1;

struct LabPlugin {
    std::string name;
    std::optional<std::string> title;
    std::optional<std::string> version;
    std::optional<std::string> entry;
    std::optional<std::uint32_t> host;
    std::optional<std::string> icon;
    std::optional<std::string> error;  // why the plugin cannot be used
};

// A relative path whose parts are neither empty, "." nor "..", without a backslash.
bool safe_relative_path(std::string_view text);

// Lower-case ASCII letters, digits and dashes, not empty.
bool valid_plugin_name(std::string_view name);

// The plugin of a folder of the lab; a problem is its error, never a failure.
LabPlugin read_plugin_manifest(const std::filesystem::path& lab_dir, const std::string& name);

// Every plugin folder of the lab (links to folders included, hidden ones not), sorted by name in
// byte order; empty when the folder cannot be read. Touches the disk: run it on the blocking pool.
std::vector<LabPlugin> lab_listing(const std::optional<std::filesystem::path>& lab_dir);

// {"host":1,"plugins":[...]}
nlohmann::ordered_json lab_json(const std::vector<LabPlugin>& plugins);

// The file a request names inside a plugin's folder: the path decoded once, checked, joined and
// made canonical, and still inside the plugin's canonical folder. None for anything else.
std::optional<std::filesystem::path> lab_file(const std::filesystem::path& lab_dir, std::string_view name,
                                              std::string_view raw_path);

}  // namespace mrv::api
