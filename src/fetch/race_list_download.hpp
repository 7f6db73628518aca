#pragma once
// One download of the game's race list: from an http(s) address, or read from a file when the
// file host is a folder; kept only when it reads as a race list with entries.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace mrv::fetch {

inline constexpr std::string_view kRaceListUserAgent = "seawend-router/0.1.0";
inline constexpr std::chrono::seconds kRaceListTimeout{90};
// A list is a few megabytes; anything far larger is a wrong address, not a list.
inline constexpr std::size_t kRaceListMaxBytes = 64u << 20;

// The list's bytes exactly as received. Blocks: run it off the server's threads.
Result<std::string> download_race_list(std::string_view source);

}  // namespace mrv::fetch
