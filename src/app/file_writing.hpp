#pragma once
// Writing whole byte strings: to an open descriptor, and to a file made or emptied for them.
#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace mrv::app {

// Writes every byte, again after an interruption; false with errno set when a write fails.
bool write_all(int fd, std::string_view bytes);

// Creates or empties the file and writes the bytes; the error is the system's reason and the
// caller adds the context that names the path.
Result<void> write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace mrv::app
