#pragma once
// Lists of lead hours, as the settings write them: "0-120/1,123-384/3".
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace mrv::fetch {

// Lead hours after a cycle, ascending, without duplicates.
using LeadList = std::vector<std::uint32_t>;

// A text of a lead plan asks for at most this many leads in all. A model runs for days, not
// years; the bound keeps a typing slip such as "0-4000000000" from exhausting memory.
inline constexpr std::size_t kMaxPlannedLeads = 10000;

// Comma-separated items, each a lead or a range "first-last", with an optional "/step".
Result<LeadList> parse_leads(std::string_view text);

}  // namespace mrv::fetch
