/*
 * Decides which map layers a weather model can supply and gives their names. A kind is a small
 * number that serves both as an index into the name table and as a case in the switch, so the two
 * must keep the same order. The list functions filter kinds through that switch and keep the order
 * they are given.
 */
#include "api/display_kinds.hpp"

#include <algorithm>
#include <array>

#include "base/ascii_case.hpp"
#include "fetch/variable.hpp"

namespace mrv::api {
namespace {

constexpr std::array<std::string_view, kKindCount> kKindNames{"clouds", "rain", "temp", "snow", "pressure"};

bool offers(const fetch::Model& model, std::string_view key) {
    // A key must be a known variable as well as one the model lists; the comparison with the
    // model's list ignores ASCII case.
    if (!fetch::variable_by_key(key)) return false;
    return std::ranges::any_of(model.variables,
                               [&](const fetch::ModelVariable& v) { return ascii_iequals(v.key, key); });
}

}  // namespace

// A number past the table gives an empty name instead of reading outside it.
std::string_view kind_name(std::uint8_t kind) { return kind < kKindCount ? kKindNames[kind] : std::string_view(); }

bool kind_has_source(std::uint8_t kind, const fetch::Model& model) {
    switch (kind) {
        case 0: return offers(model, "tcdc");
        case 1: return offers(model, "prate") || offers(model, "apcp");
        case 2: return offers(model, "tmp2");
        // Snow needs csnow, or asnow together with apcp; asnow alone is not enough.
        case 3: return offers(model, "csnow") || (offers(model, "asnow") && offers(model, "apcp"));
        case 4: return true;
        default: return false;
    }
}

std::vector<std::string_view> display_kinds(std::span<const std::uint8_t> kinds, const fetch::Model& model) {
    std::vector<std::string_view> out;
    for (std::uint8_t kind : kinds) {
        if (kind_has_source(kind, model)) out.push_back(kind_name(kind));
    }
    return out;
}

std::vector<std::string_view> display_kinds_chain(const fetch::Model& model) {
    // Kind 4 is left out because pressure is already in the list below. A model offering just tcdc
    // and apcp gives wind, pressure, clouds, rain.
    constexpr std::array<std::uint8_t, 4> kLayers{0, 1, 2, 3};
    std::vector<std::string_view> out{"wind", "pressure"};
    for (std::string_view name : display_kinds(kLayers, model)) out.push_back(name);
    return out;
}

}  // namespace mrv::api
