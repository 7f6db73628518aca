/*
 * Bounds a field's decoded values by the smallest and largest numbers its section 5 scaling can
 * express, and fails at the first value outside them.
 */
#include "grib/value_range.hpp"

#include <algorithm>
#include <cmath>

#include "grib/decimal.hpp"

namespace mrv::grib {
namespace {

bool is_direct_packing(std::uint16_t t) { return t == 0 || t == 40 || t == 41 || t == 42 || t == 40000 || t == 40010; }

}  // namespace

Result<void> check_value_range(const GribSections& s, const std::vector<float>& values) {
    if (!is_direct_packing(s.data_template) || s.bits_per_value == 0) return {};
    const double scale = std::pow(10.0, -double(s.decimal_scale));
    // With 8 bits and binary scale 1 this is 255 * 2 = 510; reference 100 and decimal scale 1 then
    // allow 10 to 61.
    const double largest = std::ldexp(std::ldexp(1.0, s.bits_per_value) - 1, s.binary_scale);
    double lo = double(s.reference_value) * scale;
    double hi = (double(s.reference_value) + largest) * scale;
    if (!std::isfinite(lo) || !std::isfinite(hi)) return {};
    if (lo > hi) std::swap(lo, hi);
    // The decoders round each value to float once, some computing in float throughout.
    const double slack = 1e-6 * std::max(std::fabs(lo), std::fabs(hi)) + 1e-30;
    for (const float v : values) {
        // NaN compares false with both bounds, so without this line it would be refused as out of
        // range.
        if (std::isnan(v)) continue;
        if (!(double(v) >= lo - slack && double(v) <= hi + slack)) {
            return fail("a decoded value {} lies outside the {} to {} that section 5 allows",
                        shortest_decimal(double(v)), shortest_decimal(lo), shortest_decimal(hi));
        }
    }
    return {};
}

}  // namespace mrv::grib
