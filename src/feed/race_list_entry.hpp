#pragma once
// One entry of the saved race list turned into a race, or the text that says why it is left out.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/time_forms.hpp"
#include "boat/race.hpp"
#include "boat/rules.hpp"

namespace mrv::feed {

// A leg that ended longer ago than this is no longer listed.
inline constexpr std::chrono::seconds kEndedLegKept{604'800};

struct EntryOutcome {
    std::optional<boat::Race> race;  // none with a failure
    std::vector<std::string> notes;  // "<rid>: <note>"
    std::optional<std::string> failure;  // "<rid>: <why>"
};

// The entry's `rid` as text, when the element is an object that has one.
std::optional<std::string> entry_rid(const nlohmann::ordered_json& element);

// The race a `rid` names: its text before the first "_".
std::string race_of_rid(std::string_view rid);

// The race of one list element, its left-out text, or none for an element skipped silently
// (not an object, no `rid`, long ended). `counts` holds the entries of each race of the list.
std::optional<EntryOutcome> race_of_entry(const nlohmann::ordered_json& element,
                                          const std::map<std::string, std::size_t, std::less<>>& counts,
                                          const boat::Rules& rules, Instant now);

}  // namespace mrv::feed
