#include "grib/decimal.hpp"

#include <charconv>
#include <cmath>

namespace mrv::grib {

std::string shortest_decimal(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Fixed notation without a precision gives the fewest digits that read back exactly.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace mrv::grib
