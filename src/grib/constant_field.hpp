#pragma once
// A field packed at 0 bits a value holds no data: every point that the bitmap leaves present
// equals the scaled reference value. Decoded here, without either decoder, as neither takes
// every such message correctly.
#include <vector>

#include "base/error.hpp"
#include "grib/sections.hpp"

namespace mrv::grib {

// True for an integer packing at 0 bits a value.
bool is_constant_field(const GribSections& sections);

// The values, one per point, missing points as not-a-number. `message` passed `check_data`.
Result<std::vector<float>> constant_values(Bytes message, const GribSections& sections);

}  // namespace mrv::grib
