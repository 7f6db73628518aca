/*
 * Maps raw kind ids to FieldKind behind one range check in kind_of, so an id out of range gives an
 * empty name or false and never an invalid enumerator. The lists are built on top of that check.
 */
#include "fields/display_kinds.hpp"

#include <array>
#include <optional>

#include "fields/field_kind.hpp"
#include "fields/field_source.hpp"

namespace mrv::fields {
namespace {

std::optional<FieldKind> kind_of(std::uint8_t kind) {
    if (kind >= kKindCount) return std::nullopt;
    // Relies on the enumerators having the ids as their values.
    return static_cast<FieldKind>(kind);
}

}  // namespace

std::string_view kind_name(std::uint8_t kind) {
    const auto of = kind_of(kind);
    return of ? field_kind_name(*of) : std::string_view();
}

bool kind_has_source(std::uint8_t kind, const fetch::Model& model) {
    const auto of = kind_of(kind);
    return of && field_source(*of, model).has_value();
}

std::vector<std::string_view> display_kinds(std::span<const std::uint8_t> kinds, const fetch::Model& model) {
    std::vector<std::string_view> out;
    for (std::uint8_t kind : kinds) {
        if (kind_has_source(kind, model)) out.push_back(kind_name(kind));
    }
    return out;
}

std::vector<std::string_view> display_kinds_chain(const fetch::Model& model) {
    // Id 4, pressure, is left out because the list below already starts with it; adding it here
    // would name it twice.
    constexpr std::array<std::uint8_t, 4> kLayers{0, 1, 2, 3};
    std::vector<std::string_view> out{"wind", "pressure"};
    for (std::string_view name : display_kinds(kLayers, model)) out.push_back(name);
    return out;
}

}  // namespace mrv::fields
