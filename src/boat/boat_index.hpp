#pragma once
// The index of the rules directory, `boats.json`: one entry per boat (its id, display facts,
// polar id, polar file and stamina facts) and the default game rules file. Keys it does not
// list are ignored (a newer index still loads); a key given twice is refused.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace mrv::boat {

struct BoatEntry {
    std::string id;  // the key of the boat in the rules, exact and case-sensitive
    std::string name;  // display name
    std::string class_name;  // `class`
    std::string hull;  // "mono" or "multi"
    std::uint32_t polar_id = 0;  // must equal the polar file's
    std::string format;  // "current" or "legacy"; the boat's own flag comes from its polar
    std::string status;  // "current" for the boats in use
    std::optional<double> stamina_coefficient;  // an explicit coefficient; none: the game rules decide
    std::optional<double> weight;  // tonnes
    std::optional<std::string> captured;  // date of the game's version of the polar
    std::string file;  // the polar file, relative to the rules directory
    std::optional<std::string> note;
};

struct BoatIndex {
    std::uint32_t version = 0;
    std::optional<std::string> description;
    std::string game_rules;  // the default game rules file, relative to the rules directory
    std::vector<BoatEntry> boats;  // in the order they load
};

inline constexpr const char* kBoatIndexFile = "boats.json";

// Reads `boats.json` in the rules directory. Errors: "reading <path>" over the system's reason,
// "parsing <path>" over the JSON reader's message.
Result<BoatIndex> read_boat_index(const std::filesystem::path& rules_dir);

}  // namespace mrv::boat
