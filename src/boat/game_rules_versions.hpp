#pragma once
// The two versions of the game rules file, each read from the parsed document and built into
// the one record. A document that does not read as the version's records fails under the
// version's context ("reading the vr-v2 format (a `stamina` object)"); the checks that follow
// give their own messages.
#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "boat/game_rules.hpp"

namespace mrv::boat {

Result<GameRules> game_rules_from_v2(const nlohmann::ordered_json& document);
Result<GameRules> game_rules_from_v1(const nlohmann::ordered_json& document);

}  // namespace mrv::boat
