/*
 * Reads the headless server's JSON file into a HeadlessConfig through one declarative record.
 * read_headless_config loads the text and hands it to the JSON reader with that record, which ties
 * each key to a member, a form that parses it and, where given, a default. Small helpers supply
 * what the table needs beyond the stock forms: paths, the mirror map and access to inherited
 * members. A new configuration field needs an entry in the table to be settable from the file.
 */
#include "headless_config.hpp"

#include <iterator>
#include <string>
#include <vector>

#include "base/json_reader.hpp"
#include "base/text_file.hpp"

namespace mrv::headless {
namespace {

namespace fs = std::filesystem;

// A field of the API's configuration, reached from the headless record.
template <class V>
V HeadlessConfig::*field(V api::ApiConfig::*member) {
    // A pointer to an inherited member has the base class in its type, even when written through
    // HeadlessConfig. The cast gives it the type of the record's own class and still reaches the
    // same member; V is deduced from the argument.
    return static_cast<V HeadlessConfig::*>(member);
}

json::Form<fs::path> path_form() {
    // The lambda holds its own copy of the text form, so the returned form depends on nothing
    // local. A value that is not text fails before out is touched.
    return json::Form<fs::path>("a string", [text = json::text()](json::Source& s, fs::path& out) {
        std::string t;
        if (!text.read(s, t)) return false;
        out = fs::path(t);
        return true;
    });
}

// Model id → base address, as a JSON object of texts.
json::Form<fetch::MirrorOverrides> overrides_form() {
    return json::Form<fetch::MirrorOverrides>(
        "a map", [map = json::map_of(json::text())](json::Source& s, fetch::MirrorOverrides& out) {
            // The JSON map is read into a local first, so a bad entry leaves out unchanged.
            // Building from iterators bridges the two map types, and the strings can be moved
            // because the local map is dropped afterwards.
            json::StringMap<std::string> read;
            if (!map.read(s, read)) return false;
            out = fetch::MirrorOverrides(std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
            return true;
        });
}

const json::Record<HeadlessConfig>& headless_record() {
    // Defaults come from a default-made configuration, so changing an initialiser in the struct
    // also changes what an absent key means; gfs_leads is the exception and takes
    // kDefaultGfsLeads. This object must stay above the record, which reads it while being built.
    static const HeadlessConfig d;
    using api::ApiConfig;
    // Built once, on the first call, and shared by later reads. Only data_dir and rules_dir must
    // be present; an absent optional key leaves its member empty.
    static const auto record =
        json::Record<HeadlessConfig>("HeadlessConfig", json::UnknownKeys::refuse)
            .required("data_dir", field(&ApiConfig::data_dir), path_form())
            .required("rules_dir", field(&ApiConfig::rules_dir), path_form())
            .defaulted("game_delay", field(&ApiConfig::game_delay), json::text(), d.game_delay)
            .defaulted("land", field(&ApiConfig::land), json::text(), d.land)
            .defaulted("gfs_leads", field(&ApiConfig::gfs_leads), json::text(), std::string(kDefaultGfsLeads))
            .defaulted("every", field(&ApiConfig::every), json::text(), d.every)
            .defaulted("gfs_every_publishing", field(&ApiConfig::gfs_every_publishing), json::text(),
                       d.gfs_every_publishing)
            .defaulted("gfs_mirrors", field(&ApiConfig::gfs_mirrors), json::list_of(json::text()), d.gfs_mirrors)
            .defaulted("models", field(&ApiConfig::models), json::list_of(json::text()), d.models)
            .optional("race_list", field(&ApiConfig::race_list), json::text())
            .optional("game_rules", field(&ApiConfig::game_rules), json::text())
            .optional("files_url", field(&ApiConfig::files_url), json::text())
            .optional("lab_dir", field(&ApiConfig::lab_dir), path_form())
            .defaulted("runs", field(&ApiConfig::runs), json::integer<std::uint64_t>(), d.runs)
            .defaulted("workers", field(&ApiConfig::workers), json::integer<std::uint64_t>(), d.workers)
            .defaulted("keep_days", field(&ApiConfig::keep_days), json::integer<std::uint32_t>(), d.keep_days)
            .defaulted("fetch", field(&ApiConfig::fetch), json::boolean(), d.fetch)
            .defaulted("game_watch", field(&ApiConfig::game_watch), json::boolean(), d.game_watch)
            .defaulted("display_on_demand", field(&ApiConfig::display_on_demand), json::boolean(), d.display_on_demand)
            .defaulted("keep_gfs", field(&ApiConfig::keep_gfs), json::boolean(), d.keep_gfs)
            .defaulted("mirror_overrides", field(&ApiConfig::mirror_overrides), overrides_form(), d.mirror_overrides)
            .defaulted("port", &HeadlessConfig::port, json::integer<std::uint16_t>(), d.port)
            .optional("web_dir", &HeadlessConfig::web_dir, path_form())
            .optional("clock_start", &HeadlessConfig::clock_start, json::date_time());
    return record;
}

}  // namespace

Result<HeadlessConfig> read_headless_config(const fs::path& path) {
    auto text = read_text_file(path);
    // Both failures name the file, so that the start-up message shows which path was at fault. The
    // JSON reader has its own error type, which is turned into the common Error before the context
    // is added.
    if (!text) return std::unexpected(std::move(text.error()).context("reading " + path.string()));
    auto config = json::read_json(*text, headless_record());
    if (!config) return std::unexpected(config.error().to_error().context("reading " + path.string()));
    return std::move(*config);
}

}  // namespace mrv::headless
