#pragma once
// The five kinds of display field the map draws beside the wind, by the names the page uses.
#include <cstdint>
#include <optional>
#include <string_view>

namespace mrv::fields {

enum class FieldKind : std::uint8_t { clouds = 0, rain = 1, temp = 2, snow = 3, pressure = 4 };

// Exact, case-sensitive: "clouds", "rain", "temp", "snow", "pressure".
std::optional<FieldKind> parse_field_kind(std::string_view name);

std::string_view field_kind_name(FieldKind kind);

// The unit the grid header reports: "%", "mm/h", "°C", "0-1", "hPa".
std::string_view field_kind_unit(FieldKind kind);

}  // namespace mrv::fields
