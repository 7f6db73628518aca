#pragma once
// Pauses as the settings write them: "300", "5 m", "1h", "2min".
#include <chrono>
#include <cstdint>
#include <string_view>

#include "base/error.hpp"

namespace mrv::fetch {

using WholeSeconds = std::chrono::duration<std::uint64_t>;

// Leading ASCII digits, then an optional unit compared exactly: s or sec, m or min, h.
Result<WholeSeconds> parse_duration(std::string_view text);

}  // namespace mrv::fetch
