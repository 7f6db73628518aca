#pragma once
// Whether a downloaded body is exactly one GRIB2 message.
#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace mrv::fetch {

// The message's length, or the first check that failed: too short, no "GRIB", not edition 2,
// an indicator length other than the body's, no "7777" at the end.
Result<std::uint64_t> check_grib_message(std::span<const std::uint8_t> bytes);

}  // namespace mrv::fetch
