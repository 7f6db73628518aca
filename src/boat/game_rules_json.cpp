/*
 * Turns a game rules file into one GameRules record whichever version it has. The path reader gets
 * the text and parses it, then the document function picks the version's builder by the keys
 * present.
 */
#include "boat/game_rules_json.hpp"

#include "base/json_reader.hpp"
#include "boat/game_rules.hpp"
#include "boat/game_rules_versions.hpp"
#include "boat/rules_text.hpp"

namespace mrv::boat {

Result<GameRules> read_game_rules(const std::filesystem::path& path) {
    const std::string name = path.string();
    auto text = read_rules_text(path);
    if (!text) return fail(std::move(text.error()).context("reading " + name));
    auto document = json::parse_json(*text);
    if (!document) return fail(document.error().to_error().context("parsing " + name));
    auto rules = game_rules_from_json(*document);
    // The text is moved only now, once parsing no longer needs it, and only when the rules were
    // built.
    if (rules) rules->text = JsonText{std::move(*text)};
    return with_context(std::move(rules), "game rules " + name);
}

Result<GameRules> game_rules_from_json(const nlohmann::ordered_json& document) {
    // The version text plays no part: a `stamina` object makes the file vr-v2 whatever else
    // it holds.
    if (document.is_object() && document.contains("stamina")) return game_rules_from_v2(document);
    if (document.is_object() && document.contains("penaltyCurve")) return game_rules_from_v1(document);
    // A top-level array or plain value also ends here, since only an object can show its version.
    return fail("neither a `stamina` object (vr-v2) nor a `penaltyCurve` (vr-v1)");
}

}  // namespace mrv::boat
