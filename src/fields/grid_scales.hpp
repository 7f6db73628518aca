#pragma once
// The fixed scales of the grid answers: the unit, the 16-bit scale and offset of each variable,
// and the byte scales of the grey images.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fields/field_kind.hpp"

namespace mrv::fields {

enum class Transfer : std::uint8_t { linear = 0, log = 1, signed_ = 2 };

// "linear", "log", "signed".
std::string_view transfer_name(Transfer transfer);

struct FieldScale {
    double min = 0;
    double max = 0;
    Transfer transfer = Transfer::linear;
};

FieldScale kind_scale(FieldKind kind);
inline constexpr FieldScale kWindDiffScale{-15, 15, Transfer::signed_};

// A value on the scale as a byte: linear over 0..255; log and signed keep 0 for no value.
std::uint8_t scale_to_byte(const FieldScale& scale, float value);

// {"transfer", "min", "max"}.
nlohmann::ordered_json scale_json(const FieldScale& scale);

// A value over a layer's own range as a byte, in 32-bit arithmetic; 0 for an empty range.
std::uint8_t range_byte(float x, float lo, float hi);

// The variable's unit and its 16-bit scale and offset.
struct VarScale {
    std::string_view units;
    double scale = 0.01;
    double offset = 0;
};

// For "wind", "wind-diff", "msl" and the display kinds; none for another text.
std::optional<VarScale> var_scale(std::string_view var);

// round((x - offset) / scale), halves away from zero, clamped to 16 bits; NaN gives 0. Inline:
// a whole-globe answer converts two million values.
inline std::int16_t to_i16(float x, double scale, double offset) {
    if (std::isnan(x)) return 0;
    const double q = (static_cast<double>(x) - offset) / scale;
    // Beyond these the rounded value is clamped anyway; a NaN quotient clamps too.
    if (!(q < 32767.5)) return 32767;
    if (!(q > -32768.5)) return -32768;
    // Truncation and the fraction it leaves are exact in this range.
    auto whole = static_cast<std::int32_t>(q);
    const double fraction = q - whole;
    if (fraction >= 0.5) ++whole;
    if (fraction <= -0.5) --whole;
    return static_cast<std::int16_t>(std::clamp(whole, -32768, 32767));
}

}  // namespace mrv::fields
