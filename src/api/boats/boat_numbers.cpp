/*
 * Prepares 32-bit values for JSON, either through their decimal text and back into a double, or by
 * rounding to a fixed number of decimals.
 */
#include "api/boats/boat_numbers.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "base/text_forms.hpp"

namespace mrv::api {

double f32_json_number(float value) {
    // Infinities and NaN skip the trip through text.
    if (!std::isfinite(value)) return static_cast<double>(value);
    const std::string text = plain_number_f32(value);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

std::optional<double> f32_json_number(std::optional<float> value) {
    if (!value) return std::nullopt;
    return f32_json_number(*value);
}

std::vector<double> f32_json_number(std::span<const float> values) {
    std::vector<double> out;
    out.reserve(values.size());
    for (float v : values) out.push_back(f32_json_number(v));
    return out;
}

// Widened before scaling, so the product is computed in double: 2.0625 gives 2062.5, rounds to
// 2063 and returns 2.063.
double r3(float value) { return std::round(static_cast<double>(value) * 1000.0) / 1000.0; }

double r1(float value) { return std::round(static_cast<double>(value) * 10.0) / 10.0; }

}  // namespace mrv::api
