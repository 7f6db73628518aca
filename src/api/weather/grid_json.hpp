#pragma once
// The JSON grid answer's body: the header, then each layer's values as a list of numbers.
#include <span>
#include <string>
#include <string_view>

#include "api/weather/grid_layer.hpp"

namespace mrv::api {

// {"header":<header_text>,"data":{"<name>":[v, ...], ...}}: each value widened to 64 bits in the
// shortest form that reads back to it, an integral one with ".0", null when not finite.
std::string json_grid_body(std::string_view header_text, std::span<const GridLayer> layers);

}  // namespace mrv::api
