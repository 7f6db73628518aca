#pragma once
// Reading a whole text file.
#include <filesystem>
#include <string>

#include "base/error.hpp"

namespace mrv {

// The file's bytes, which must be UTF-8 (a byte-order mark is kept as it is). The error is the
// system's reason ("No such file or directory (os error 2)") or "stream did not contain valid
// UTF-8"; the caller adds the context that names the path.
Result<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace mrv
