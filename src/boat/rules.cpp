/*
 * Turns a rules directory into one Rules value and finds boats in it by id. The index is read
 * first because it names the other files, and the game rules come next because build_boat is
 * handed the shared pointer to them. The result grows in a local, so an early return drops
 * whatever was filled so far.
 */
#include "boat/rules.hpp"

#include "base/unicode_trim.hpp"
#include "boat/polar_file.hpp"

namespace mrv::boat {
namespace {

// The game rules file's path text, relative to the rules directory.
std::string game_rules_path(const BoatIndex& index, std::optional<std::string_view> game_rules_override) {
    const std::string_view name = game_rules_override ? trim_unicode(*game_rules_override) : std::string_view{};
    if (name.empty()) return index.game_rules;
    // The ending is matched in exact case: "vr-v1.JSON" counts as a name and becomes
    // "game/vr-v1.JSON.json".
    if (name.size() >= 5 && name.ends_with(".json")) return std::string(name);
    return "game/" + std::string(name) + ".json";
}

}  // namespace

Result<Rules> load_rules(const std::filesystem::path& dir, std::optional<std::string_view> game_rules_override) {
    auto index = read_boat_index(dir);
    if (!index) return fail(std::move(index.error()));

    Rules rules;
    rules.dir = dir;
    rules.game_rules_file = game_rules_path(*index, game_rules_override);
    auto game_rules = read_game_rules(dir / rules.game_rules_file);
    if (!game_rules) return fail(std::move(game_rules.error()));
    rules.game_rules = std::make_shared<const GameRules>(std::move(*game_rules));

    for (const BoatEntry& entry : index->boats) {
        const std::filesystem::path path = dir / entry.file;
        auto polar = read_polar_file(path, entry.id);
        if (!polar) {
            return fail(std::move(polar.error()).context("boat " + entry.id + " (" + path.string() + ")"));
        }
        // Stops an entry that points at another boat's polar file before a boat is built from the
        // wrong speeds.
        if (polar->payload.polar_id != entry.polar_id) {
            return fail("boat {}: the index says polar id {} but its file says {}", entry.id, entry.polar_id,
                        polar->payload.polar_id);
        }
        auto boat = build_boat(entry, polar->payload, std::move(polar->text), rules.game_rules);
        if (!boat) return fail(std::move(boat.error()).context("boat " + entry.id));
        // emplace keeps the boat already there and reports false, which is how a repeated id is
        // caught.
        if (!rules.boats.emplace(entry.id, std::move(*boat)).second) {
            return fail("boat id {} appears twice in the index", entry.id);
        }
    }
    // Moved only after the loop, whose entries are references into index->boats.
    rules.index = std::move(*index);
    return rules;
}

BoatPtr boat_by_id(const Rules& rules, std::string_view id) {
    const auto it = rules.boats.find(std::string(id));
    return it == rules.boats.end() ? nullptr : it->second;
}

}  // namespace mrv::boat
