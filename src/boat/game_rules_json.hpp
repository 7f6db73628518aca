#pragma once
// Game rules from a document already parsed: for the rules reader and for tests that change a
// file's keys one by one.
#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "boat/game_rules.hpp"

namespace mrv::boat {

// Tells the version of a parsed document (a `stamina` key makes it vr-v2, else a
// `penaltyCurve` key vr-v1), reads and checks it.
Result<GameRules> game_rules_from_json(const nlohmann::ordered_json& document);

}  // namespace mrv::boat
