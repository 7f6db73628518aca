#pragma once
// Which display layers a model offers beside the wind: the kinds of weather drawn on the map
// that the model has a source for.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fetch/model.hpp"

namespace mrv::fields {

// Kind ids: clouds 0, rain 1, temp 2, snow 3, pressure 4.
inline constexpr std::uint8_t kKindCount = 5;

// "clouds", "rain", "temp", "snow", "pressure"; empty for an id beyond them.
std::string_view kind_name(std::uint8_t kind);

// Whether the model has a source for the kind: clouds from cloud cover, rain from a rate or an
// accumulation, temp from the 2 m temperature, snow from a snow flag or from snowfall with an
// accumulation; pressure always, from the run itself.
bool kind_has_source(std::uint8_t kind, const fetch::Model& model);

// The names of the listed kinds the model has a source for, in list order.
std::vector<std::string_view> display_kinds(std::span<const std::uint8_t> kinds, const fetch::Model& model);

// "wind" and "pressure", then those of clouds, rain, temp and snow that the model has.
std::vector<std::string_view> display_kinds_chain(const fetch::Model& model);

}  // namespace mrv::fields
