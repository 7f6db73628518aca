#pragma once
// Checks that the bitmap and data sections hold what the data representation says they do,
// before a decoder reads them: the decoders trust those lengths and would read past the
// message, or write past their own lists.
#include "base/error.hpp"
#include "grib/sections.hpp"

namespace mrv::grib {

// `message` holds `sections.total_length` bytes and passed `read_sections`.
Result<void> check_data(Bytes message, const GribSections& sections);

}  // namespace mrv::grib
