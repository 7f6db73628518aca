#pragma once
// The rules directory loaded whole: the boats index, one boat per entry built from its polar
// file, and the game rules that every boat shares. Loaded once at start, then shared read-only.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/error.hpp"
#include "boat/boat.hpp"
#include "boat/boat_index.hpp"
#include "boat/game_rules.hpp"

namespace mrv::boat {

struct Rules {
    std::filesystem::path dir;
    std::string game_rules_file;  // the game rules file read, relative to dir
    BoatIndex index;
    std::shared_ptr<const GameRules> game_rules;
    std::unordered_map<std::string, BoatPtr> boats;  // by exact id
};

// Reads the index, the game rules (the index's `gameRules`, or the override: a name such as
// "vr-v1" for game/vr-v1.json, or a path ending in ".json"; blank is none), then every boat in
// index order. The first failure ends the load and nothing of it is kept.
Result<Rules> load_rules(const std::filesystem::path& dir, std::optional<std::string_view> game_rules_override);

// The boat with exactly this id, or null.
BoatPtr boat_by_id(const Rules& rules, std::string_view id);

}  // namespace mrv::boat
