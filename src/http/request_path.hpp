#pragma once
// Request paths that reach the disk: decoded once, joined, made canonical, and kept inside their
// folder. A segment that decodes to a slash, a backslash or NUL, or that is "..", refuses the
// whole path.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::http {

// The decoded segments of a path as sent ("/a/b%20c" → "a", "b c"), without empty and "."
// segments; none when a segment is refused.
std::optional<std::vector<std::string>> decode_path_segments(std::string_view path);

// The canonical place of a path as sent under `root` (symbolic links followed), or none when it is
// refused or lies outside the canonical root. The place may not exist.
std::optional<std::filesystem::path> resolve_under(const std::filesystem::path& root, std::string_view path);

}  // namespace mrv::http
