#pragma once
// Reals in their shortest exact decimal form, never in exponent notation: 0.25, 90, -0.0001.
#include <string>

namespace mrv::grib {

std::string shortest_decimal(double value);

}  // namespace mrv::grib
