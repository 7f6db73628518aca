#pragma once
// What the save endpoint checks and does around its dialog: the proposed name, its filter, the
// location chosen, and the write that never destroys the file it replaces.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace mrv::app {

// The name without white space at its ends, when it is a bare file name: not empty, no "/" or
// "\", no drive prefix ("C:"), neither "." nor "..". Backslashes and drives are refused here too,
// so that a name is judged the same on every system.
std::optional<std::string> bare_file_name(std::string_view name);

// The extension the dialog's filter offers: the text after the last point, unless that point is
// the name's first character or the text is empty.
std::optional<std::string> filter_extension(std::string_view name);

// The local path of a location the dialog gave (a file: address without a host or with
// "localhost"); none for any other.
std::optional<std::filesystem::path> local_path(const std::string& location);

// Writes the bytes to a new file beside the path and renames it over the path, so that a write
// that fails leaves the former file whole; the new file is removed then. A file replaced keeps its
// permissions. The error is the system's reason.
Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace mrv::app
