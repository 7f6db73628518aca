/*
 * Holds the fixed scales of the display kinds and turns values into bytes with them. The tables
 * are indexed by FieldKind, and var_scale adds the names that are not display kinds. Non-finite
 * values are dealt with before a conversion to an integer, which would otherwise be undefined.
 */
#include "fields/grid_scales.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace mrv::fields {
namespace {

// In FieldKind order. A log row needs a minimum above 0, because scale_to_byte divides by it and
// takes logarithms.
constexpr std::array<FieldScale, 5> kKindScales{{
    {0, 100, Transfer::linear},
    {0.05, 50, Transfer::log},
    {-50, 50, Transfer::linear},
    {0, 1, Transfer::linear},
    {940, 1060, Transfer::linear},
}};

constexpr std::array<double, 5> kKindI16Scale{0.01, 0.01, 0.01, 0.001, 0.01};
// The pressure offset keeps the stored numbers small: 1013.25 hPa is stored as (1013.25 - 1000) /
// 0.01 = 1325.
constexpr std::array<double, 5> kKindI16Offset{0, 0, 0, 0, 1000};

}  // namespace

std::string_view transfer_name(Transfer transfer) {
    switch (transfer) {
        case Transfer::linear: return "linear";
        case Transfer::log: return "log";
        case Transfer::signed_: return "signed";
    }
    return "linear";
}

FieldScale kind_scale(FieldKind kind) { return kKindScales[static_cast<std::size_t>(kind)]; }

std::uint8_t scale_to_byte(const FieldScale& scale, float value) {
    const double x = value;
    const double lo = scale.min, hi = scale.max;
    switch (scale.transfer) {
        case Transfer::linear:
            if (!std::isfinite(x)) return 0;
            return static_cast<std::uint8_t>(std::clamp(std::round((x - lo) / (hi - lo) * 255), 0.0, 255.0));
        case Transfer::log:
            if (std::isnan(x) || x < lo) return 0;
            // Values from min up take 1 to 255: on 0.05..50, 5 is two thirds of the way, so 169 +
            // 1 = 170. Positive infinity ends at 255.
            return static_cast<std::uint8_t>(
                std::min(std::round(std::log(x / lo) / std::log(hi / lo) * 254) + 1, 255.0));
        case Transfer::signed_:
            if (!std::isfinite(x)) return 0;
            // The middle of a symmetric range falls on 128: on -15..15, 0 gives 127 + 1.
            return static_cast<std::uint8_t>(std::clamp(std::round((x - lo) / (hi - lo) * 254), 0.0, 254.0) + 1);
    }
    return 0;
}

nlohmann::ordered_json scale_json(const FieldScale& scale) {
    nlohmann::ordered_json out;
    out["transfer"] = transfer_name(scale.transfer);
    out["min"] = scale.min;
    out["max"] = scale.max;
    return out;
}

std::uint8_t range_byte(float x, float lo, float hi) {
    // Written as a negation so that a NaN limit also counts as an empty range.
    if (!(lo < hi)) return 0;
    const float b = std::round((x - lo) / (hi - lo) * 255.0f);
    if (std::isnan(b)) return 0;
    return static_cast<std::uint8_t>(std::clamp(b, 0.0f, 255.0f));
}

std::optional<VarScale> var_scale(std::string_view var) {
    if (var == "wind") return VarScale{"m/s", 0.01, 0};
    if (var == "wind-diff") return VarScale{"kt", 0.01, 0};
    if (var == "msl") return VarScale{"Pa", 1, 100000};
    if (auto kind = parse_field_kind(var)) {
        const auto i = static_cast<std::size_t>(*kind);
        return VarScale{field_kind_unit(*kind), kKindI16Scale[i], kKindI16Offset[i]};
    }
    return std::nullopt;
}

}  // namespace mrv::fields
