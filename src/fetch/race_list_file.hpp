#pragma once
// The game's race list as saved on disk: where it lives, and a check of its text that gives a
// short record of each entry.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/error.hpp"
#include "base/time_forms.hpp"

namespace mrv::fetch {

struct RaceListEntry {
    std::string rid;
    std::string name;  // empty when the entry gives none
    std::optional<Instant> start;
    std::optional<Instant> end;
    bool has_data = false;  // `data` is a text that is not blank
};

// <dir>/races/list.json
std::filesystem::path race_list_path(const std::filesystem::path& dir);

// A string's own text, or an integer's decimal text when it fits 64 signed bits; none for any
// other value.
std::optional<std::string> list_value_text(const nlohmann::ordered_json& value);

// Milliseconds since 1970 written in the value's text (white space around it allowed, a
// fraction dropped toward zero) as a time; none when there is no text, it is no number (NaN
// included) or the time is beyond the calendar's reach.
std::optional<Instant> list_value_time(const nlohmann::ordered_json& value);

// The entries of a race list, in order; elements that are not objects with a `rid` are dropped.
// Fails when the text is not a JSON array, or when it has elements and none gives an entry.
Result<std::vector<RaceListEntry>> parse_race_list(std::string_view bytes);

}  // namespace mrv::fetch
