#pragma once
// Reading one file of the rules directory as text, with a bound on its size: these files are
// edited by hand, and a stray huge file must be refused before it is read into memory.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/error.hpp"

namespace mrv::boat {

// The largest rules file taken. The largest polar file holds about 100 kB.
inline constexpr std::uintmax_t kMaxRulesFileBytes = 16u * 1024u * 1024u;

// The file's bytes, which must be UTF-8. Errors carry no context: the caller names the path.
Result<std::string> read_rules_text(const std::filesystem::path& path);

}  // namespace mrv::boat
