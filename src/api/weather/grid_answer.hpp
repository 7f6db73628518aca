#pragma once
// A grid answer written in its format: JSON, the binary MRVG form (32-bit floats or 16-bit
// integers) or an 8-bit RGB PNG, each with the grid header that places the window on the globe.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/weather/grid_layer.hpp"
#include "fetch/cycle.hpp"
#include "fields/grid_window.hpp"
#include "http/api_error.hpp"
#include "http/http.hpp"
#include "wind/run.hpp"

namespace mrv::api {

struct ComparedRun {
    std::string model;
    fetch::Cycle cycle;
};

struct GridAnswer {
    const wind::Run& run;
    std::uint32_t lead = 0;
    std::string var;
    std::string format;
    fields::GridWindow window;
    std::vector<GridLayer> layers;
    std::optional<ComparedRun> compared;  // for "wind-diff"
};

// The least and greatest finite values; +inf and -inf when there are none.
std::pair<float, float> finite_range(std::span<const float> values);

// The grid header's keys from `model` to `globalGrid`, then `scale` and `offset` for "i16",
// then `cmp` for a wind difference.
nlohmann::ordered_json grid_header(const GridAnswer& answer);

// The binary form: "MRVG", the padded header length, the header, the layers.
std::string mrvg_body(std::string_view header_text, std::span<const GridLayer> layers, bool i16, double scale,
                      double offset);

// The header's length rounded up to a multiple of 4.
std::uint32_t padded_length(std::size_t header_length);

// An 8-bit RGB PNG of the pixels (width x height x 3 bytes), or the encoder's refusal.
http::ApiResult<std::string> encode_png(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                        std::uint32_t height);

// The answer in the answer's format; 400 for a format that is none of json, f32, i16, png.
http::ApiResult<http::Response> write_grid_answer(const GridAnswer& answer);

}  // namespace mrv::api
