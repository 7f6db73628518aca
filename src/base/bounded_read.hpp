#pragma once
// Reading a file up to a bound counted in bytes read, not in the size the file reports: a
// pipe, a device or a file that grows reports a size that says nothing of what it holds.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/error.hpp"

namespace mrv {

struct BoundedBytes {
    std::string bytes;  // at most the bound
    bool complete = true;  // false: the file holds more than the bound
};

// Reads at most `max_bytes` + 1 bytes. The error is the system's reason ("No such file or
// directory (os error 2)"), or that memory ran out; the caller adds the context that names
// the path.
Result<BoundedBytes> read_at_most(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace mrv
