/*
 * Turns the lab folder into a JSON listing and turns a request for one plugin file into a checked
 * path on disk. For the listing, lab_listing walks the sub-folders, read_plugin_manifest fills a
 * LabPlugin from each, and lab_json writes them out; a broken manifest becomes text in that
 * plugin's error, so the others still appear. lab_file works apart from the listing and reads no
 * manifest, so a plugin listed with an error can still have its files served. Both paths share
 * valid_plugin_name and safe_relative_path.
 */
#include "api/files/lab_plugins.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"
#include "base/log.hpp"
#include "base/text_file.hpp"
#include "base/text_forms.hpp"
#include "base/utf8.hpp"
#include "http/url_decode.hpp"

namespace mrv::api {

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> string_member(const Json& manifest, std::string_view key) {
    if (!manifest.is_object()) return std::nullopt;
    const auto found = manifest.find(key);
    if (found == manifest.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The parser stores non-negative integers as unsigned, so -1, 1.0 and "1" all count as no host.
// The value is read as 64 bits first, so 4294967296 is refused rather than cut to 0.
std::optional<std::uint32_t> host_member(const Json& manifest) {
    if (!manifest.is_object()) return std::nullopt;
    const auto found = manifest.find("host");
    if (found == manifest.end() || !found->is_number_unsigned()) return std::nullopt;
    const auto value = found->get<std::uint64_t>();
    if (value > 0xffff'ffffU) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Gives the first problem found, or none. Title, version and icon may be missing, and the host
// number is only required to be there: it is not compared with kLabHostVersion.
std::optional<std::string> manifest_check(const LabPlugin& plugin) {
    if (!plugin.entry) return "plugin.json: no entry";
    if (!safe_relative_path(*plugin.entry)) {
        return fmt::format("plugin.json: the entry {} is not a path inside the plugin's folder",
                           quoted_literal(*plugin.entry));
    }
    if (!plugin.host) return "plugin.json: no host version";
    return std::nullopt;
}

bool has_control(std::string_view text) {
    return std::ranges::any_of(text, [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character without this cast.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// Compares whole path parts, so /lab/ab is not inside /lab/a as it would be by string prefix. Both
// paths must already be canonical.
bool inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const auto [end, _] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return end == folder.end();
}

}  // namespace

bool safe_relative_path(std::string_view text) {
    if (text.empty() || text.front() == '/' || text.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        // For "a/" the second round starts at the text's end and yields an empty part, so a
        // trailing slash is refused, as is "a//b".
        const std::string_view part = text.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool valid_plugin_name(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

LabPlugin read_plugin_manifest(const std::filesystem::path& lab_dir, const std::string& name) {
    LabPlugin plugin;
    plugin.name = name;
    // Checked before the name is joined to the lab folder, so a bad name leads to no disk access.
    if (!valid_plugin_name(name)) {
        plugin.error = "a plugin's name is lower-case letters, digits and dashes";
        return plugin;
    }
    auto text = read_text_file(lab_dir / name / "plugin.json");
    if (!text) {
        plugin.error = fmt::format("plugin.json: {}", text.error().root().message());
        return plugin;
    }
    auto manifest = json::parse_json(*text);
    if (!manifest) {
        plugin.error = fmt::format("plugin.json: {}", manifest.error().text());
        return plugin;
    }
    plugin.title = string_member(*manifest, "title");
    plugin.version = string_member(*manifest, "version");
    plugin.entry = string_member(*manifest, "entry");
    plugin.host = host_member(*manifest);
    plugin.icon = string_member(*manifest, "icon");
    // The members read so far stay set when this finds an error, so the listing can still show a
    // title.
    plugin.error = manifest_check(plugin);
    if (plugin.error) logger("mrv_api::lab")->warn("lab plugin {}: {}", name, *plugin.error);
    return plugin;
}

std::vector<LabPlugin> lab_listing(const std::optional<std::filesystem::path>& lab_dir) {
    std::vector<LabPlugin> plugins;
    if (!lab_dir) return plugins;
    std::error_code ec;
    std::filesystem::directory_iterator listing(*lab_dir, ec);
    if (ec) return plugins;
    for (const auto& entry : listing) {
        std::error_code entry_ec;
        // Follows links: a link to a folder is a plugin folder.
        if (!std::filesystem::is_directory(entry.path(), entry_ec) || entry_ec) continue;
        const std::string name = entry.path().filename().string();
        // Other odd names, such as "My_Plugin", are kept and listed with an error; a name that is
        // not UTF-8 is skipped, since nlohmann's dump throws on it by default.
        if (!is_utf8(name) || name.starts_with('.')) continue;
        plugins.push_back(read_plugin_manifest(*lab_dir, name));
    }
    std::ranges::sort(plugins, {}, &LabPlugin::name);
    return plugins;
}

Json lab_json(const std::vector<LabPlugin>& plugins) {
    Json list = Json::array();
    for (const auto& p : plugins) {
        Json out = Json::object();
        out["name"] = p.name;
        // An absent member leaves its key out instead of giving null.
        if (p.title) out["title"] = *p.title;
        if (p.version) out["version"] = *p.version;
        if (p.entry) out["entry"] = *p.entry;
        if (p.host) out["host"] = *p.host;
        if (p.icon) out["icon"] = *p.icon;
        if (p.error) out["error"] = *p.error;
        list.push_back(std::move(out));
    }
    Json answer = Json::object();
    answer["host"] = kLabHostVersion;
    answer["plugins"] = std::move(list);
    return answer;
}

std::optional<std::filesystem::path> lab_file(const std::filesystem::path& lab_dir, std::string_view name,
                                              std::string_view raw_path) {
    if (!valid_plugin_name(name)) return std::nullopt;
    // Decoding comes before the checks, so "..%2Fx" is judged as "../x" and refused, and "%00" is
    // caught as a control character.
    const std::string path = http::percent_decode(raw_path);
    if (has_control(path) || !is_utf8(path) || !safe_relative_path(path)) return std::nullopt;
    std::error_code ec;
    // The plugin's folder is resolved too, so it may itself be a link; the file is then measured
    // against the link's target.
    const auto folder = std::filesystem::canonical(lab_dir / std::string(name), ec);
    if (ec) return std::nullopt;
    const auto file = std::filesystem::canonical(folder / path, ec);
    if (ec || !inside(file, folder) || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

}  // namespace mrv::api
