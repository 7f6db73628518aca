/*
 * Maps a field kind to its name or unit and an exact name back to its kind, by position in two
 * parallel tables.
 */
#include "fields/field_kind.hpp"

#include <array>

namespace mrv::fields {
namespace {

// Indexed by the enumerator's value, so both tables must keep FieldKind's order.
constexpr std::array<std::string_view, 5> kNames{"clouds", "rain", "temp", "snow", "pressure"};
constexpr std::array<std::string_view, 5> kUnits{"%", "mm/h", "\u00b0C", "0-1", "hPa"};

}  // namespace

std::optional<FieldKind> parse_field_kind(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<FieldKind>(i);
    }
    return std::nullopt;
}

std::string_view field_kind_name(FieldKind kind) { return kNames[static_cast<std::size_t>(kind)]; }

std::string_view field_kind_unit(FieldKind kind) { return kUnits[static_cast<std::size_t>(kind)]; }

}  // namespace mrv::fields
