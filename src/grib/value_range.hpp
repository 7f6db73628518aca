#pragma once
// The values that section 5 allows a field packed as reference + integer: a decoder that reads
// wider integers than declared (an image of 16 bits for 12 declared, a CCSDS stream packed at
// another width) gives values beyond them, which are refused rather than passed on.
#include <vector>

#include "base/error.hpp"
#include "grib/sections.hpp"

namespace mrv::grib {

// Checks simple, JPEG 2000, PNG and CCSDS packing; complex packing adds group references and
// differences, whose range section 5 alone does not bound, and passes as it is.
Result<void> check_value_range(const GribSections& sections, const std::vector<float>& values);

}  // namespace mrv::grib
