#include "grib/constant_field.hpp"

#include <cmath>
#include <limits>

namespace mrv::grib {

bool is_constant_field(const GribSections& s) { return is_integer_packing(s.data_template) && s.bits_per_value == 0; }

Result<std::vector<float>> constant_values(Bytes message, const GribSections& s) {
    // The binary scale multiplies packed integers only, and there are none.
    const float value = float(double(s.reference_value) * std::pow(10.0, -double(s.decimal_scale)));
    if (s.bitmap == 255) return std::vector<float>(s.values_count, value);
    if (s.bitmap != 0) return fail("a constant field with a bitmap defined elsewhere (indicator {})", s.bitmap);
    // The data check has measured the bitmap against the points.
    const std::uint64_t points = s.grid_points;
    const std::uint64_t at = s.bitmap_at + 6;
    if (s.bitmap_at == 0 || at + (points + 7) / 8 > message.size()) return fail("no bitmap for the points");
    std::vector<float> out(points, std::numeric_limits<float>::quiet_NaN());
    for (std::uint64_t i = 0; i < points; ++i) {
        if ((message[at + i / 8] >> (7 - i % 8)) & 1u) out[i] = value;
    }
    return out;
}

}  // namespace mrv::grib
