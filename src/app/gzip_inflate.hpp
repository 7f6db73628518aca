#pragma once
// Bytes packed gzip-compressed into the program, inflated whole when they are installed.
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace mrv::app {

// The bytes a gzip stream holds; an error when the stream is cut short or damaged.
Result<std::string> gzip_inflate(std::string_view packed);

}  // namespace mrv::app
