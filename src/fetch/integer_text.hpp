#pragma once
// Unsigned decimal integers as the lead, step and duration texts write them: ASCII digits,
// optionally after one "+". Its messages become the causes of the parsers' errors.
#include <cstdint>
#include <string_view>

#include "base/error.hpp"

namespace mrv::fetch {

Result<std::uint32_t> parse_u32(std::string_view text);
Result<std::uint64_t> parse_u64(std::string_view text);

}  // namespace mrv::fetch
