/*
 * Writes a window of grid values as JSON, 32-bit floats, 16-bit integers or a PNG.
 * write_grid_answer refuses an unknown format first, then builds one header for all four and
 * passes it with the layers to the matching writer. The binary forms and the PNG also send the
 * header's text as a response header. The PNG writer counts cells from the window, so each layer
 * it reads needs at least rows times columns values.
 */
#include "api/weather/grid_answer.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <fmt/format.h>
#include <spng.h>

#include "api/weather/grid_json.hpp"
#include "base/text_forms.hpp"
#include "base/time_forms.hpp"
#include "fields/field_kind.hpp"
#include "fields/grid_scales.hpp"
#include "fields/pressure_smoothing.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

// The fastest deflate level, with the average filter alone: on a whole-globe 0.25° wind it makes
// the smallest image of the single filters at the time of the cheapest (some 7 % below "up"),
// and every higher level at least doubles the time for 4 to 14 % less.
constexpr int kPngLevel = 1;
constexpr int kPngFilters = SPNG_FILTER_CHOICE_AVG;

// Brings a longitude into -180 up to but not including 180: 350 gives fmod(530, 360) = 170, then
// -10. fmod keeps the sign, so -190 leaves -10, which becomes 350 and then 170. The last test is
// for a tiny negative remainder, which rounds to 360 when 360 is added and would come out as 180.
double wrap_longitude(double x) {
    double r = std::fmod(x + 180, 360);
    if (r < 0) r += 360;
    r -= 180;
    if (r >= 180) r -= 360;
    return r;
}

// Besides missing values, this turns the infinities that finite_range gives for a layer without
// finite values into null.
Json grid_number(float x) { return std::isfinite(x) ? Json(static_cast<double>(x)) : Json(nullptr); }

// Writes the lowest byte first on any machine: 260 becomes 4, 1, 0, 0.
void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

http::Response binary_response(std::string body, std::string_view type, std::string header_text) {
    http::Response response;
    response.headers.set("Content-Type", std::string(type));
    response.headers.set("x-mrv-grid", std::move(header_text));
    response.body = std::move(body);
    return response;
}

// Takes the header by value because some variables add keys to it; it is turned into text only at
// the end, once they are in.
http::ApiResult<http::Response> png_answer(const GridAnswer& answer, Json header) {
    const std::size_t n = std::size_t(answer.window.rows) * answer.window.cols;
    std::vector<std::uint8_t> pixels(n * 3, 0);
    // Puts one byte in all three channels, as the image is RGB even for a single layer.
    auto grey = [&](auto&& to_byte) {
        const std::vector<float>& x = answer.layers.front().values;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint8_t b = to_byte(x[k]);
            pixels[3 * k] = pixels[3 * k + 1] = pixels[3 * k + 2] = b;
        }
    };
    if (answer.var == "wind") {
        // Wind needs two layers in this order. The speed is worked out cell by cell, so 3 and 4
        // give 5, and a NaN in either gives NaN.
        const std::vector<float>& u = answer.layers[0].values;
        const std::vector<float>& v = answer.layers[1].values;
        std::vector<float> speed(n);
        for (std::size_t k = 0; k < n; ++k) speed[k] = std::sqrt(u[k] * u[k] + v[k] * v[k]);
        const auto [ulo, uhi] = finite_range(u);
        const auto [vlo, vhi] = finite_range(v);
        const auto [slo, shi] = finite_range(speed);
        // The header's min and max cover only the layers. The speed is not one of them, so the
        // range its bytes are stretched over is added here.
        header["speedMin"] = grid_number(slo);
        header["speedMax"] = grid_number(shi);
        for (std::size_t k = 0; k < n; ++k) {
            pixels[3 * k] = fields::range_byte(u[k], ulo, uhi);
            pixels[3 * k + 1] = fields::range_byte(v[k], vlo, vhi);
            pixels[3 * k + 2] = fields::range_byte(speed[k], slo, shi);
        }
    } else if (answer.var == "msl") {
        const auto [lo, hi] = finite_range(answer.layers.front().values);
        grey([&](float x) { return fields::range_byte(x, lo, hi); });
    } else {
        // A fixed scale, unlike the ranges above, does not shift with the window's values, and it
        // goes into the header for the reader. Any other variable must parse as a field kind,
        // since the result is dereferenced at once.
        const fields::FieldScale scale = answer.var == "wind-diff"
                                             ? fields::kWindDiffScale
                                             : fields::kind_scale(*fields::parse_field_kind(answer.var));
        header["png"] = fields::scale_json(scale);
        grey([&](float x) { return fields::scale_to_byte(scale, x); });
    }
    auto png = encode_png(pixels, answer.window.cols, answer.window.rows);
    if (!png) return std::unexpected(std::move(png.error()));
    return binary_response(std::move(*png), "image/png", header.dump());
}

}  // namespace

// Gives the lowest and highest finite values. With none, or with no values at all, the starting
// infinities remain, so the low end is above the high one.
std::pair<float, float> finite_range(std::span<const float> values) {
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    // Without branches, so that the compiler can keep several values in flight: a whole globe
    // holds a million values a layer.
    for (float x : values) {
        // A float is NaN or infinite exactly when its exponent bits are all ones: 1.0 is
        // 0x3f800000 and passes, infinity is 0x7f800000 and does not.
        const bool finite = (std::bit_cast<std::uint32_t>(x) & 0x7f800000u) != 0x7f800000u;
        lo = finite && x < lo ? x : lo;
        hi = finite && x > hi ? x : hi;
    }
    return {lo, hi};
}

Json grid_header(const GridAnswer& answer) {
    const wind::Run& run = answer.run;
    const wind::LatLonGrid& g = run.grid;
    const fields::GridWindow& w = answer.window;
    Json h;
    h["model"] = run.model;
    h["cycle"] = rfc3339(run.cycle);
    h["refTime"] = rfc3339(run.cycle);
    h["forecastTime"] = rfc3339(run.cycle + std::chrono::hours(answer.lead));
    h["leadHours"] = answer.lead;
    Json names = Json::array();
    for (const GridLayer& layer : answer.layers) names.push_back(layer.name);
    h["variables"] = std::move(names);
    const auto scale = fields::var_scale(answer.var);
    h["units"] = scale ? scale->units : std::string_view();
    h["nx"] = w.cols;
    h["ny"] = w.rows;
    // Latitude falls by dj a row. With la1 90, dj 0.25, row0 40 and 21 rows, the window runs from
    // 80 to 75; the last row is row0 + rows - 1.
    h["la1"] = g.la1 - w.row0 * g.dj;
    h["lo1"] = wrap_longitude(g.lo1 + w.col0 * g.di);
    h["la2"] = g.la1 - (w.row0 + w.rows - 1.0) * g.dj;
    // A window may pass the last column and go on from the first: of 1440 columns, col0 1430 with
    // 20 columns ends at 1449 % 1440 = 9. The sum is made in 64 bits so that it cannot wrap before
    // the remainder.
    h["lo2"] = wrap_longitude(g.lo1 + static_cast<double>((std::uint64_t(w.col0) + w.cols - 1) % g.ni) * g.di);
    h["dx"] = g.di;
    h["dy"] = g.dj;
    h["scanMode"] = 0;
    Json mins = Json::array(), maxs = Json::array();
    for (const GridLayer& layer : answer.layers) {
        const auto [lo, hi] = finite_range(layer.values);
        mins.push_back(grid_number(lo));
        maxs.push_back(grid_number(hi));
    }
    h["min"] = std::move(mins);
    h["max"] = std::move(maxs);
    h["format"] = answer.format;
    h["gridNx"] = g.ni;
    h["gridNy"] = g.nj;
    h["globalGrid"] = fields::grid_is_global(g);
    // The integers can be turned back into values only with the scale and offset they were made
    // with.
    if (answer.format == "i16" && scale) {
        h["scale"] = scale->scale;
        h["offset"] = scale->offset;
    }
    if (answer.var == "wind-diff" && answer.compared) {
        Json cmp;
        cmp["model"] = answer.compared->model;
        cmp["cycle"] = rfc3339(answer.compared->cycle);
        h["cmp"] = std::move(cmp);
    }
    return h;
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. With the 8 bytes in front of the
// header, the values then start at a multiple of 4.
std::uint32_t padded_length(std::size_t header_length) {
    return static_cast<std::uint32_t>((header_length + 3) / 4 * 4);
}

// The body is the four letters, the header's length, the header and then the layers one after
// another. The length written includes the padding, so a reader can step straight to the values;
// spaces after JSON text do not disturb its parsing.
std::string mrvg_body(std::string_view header_text, std::span<const GridLayer> layers, bool i16, double scale,
                      double offset) {
    const std::uint32_t padded = padded_length(header_text.size());
    std::size_t values = 0;
    for (const GridLayer& layer : layers) values += layer.values.size();
    std::string out;
    out.reserve(8 + padded + values * (i16 ? 2 : 4));
    out += "MRVG";
    put_u32(out, padded);
    out += header_text;
    out.append(padded - header_text.size(), ' ');
    for (const GridLayer& layer : layers) {
        const std::size_t at = out.size();
        if (i16) {
            out.resize(at + layer.values.size() * 2);
            char* p = out.data() + at;
            for (float x : layer.values) {
                // Made unsigned so that the shift yields plain bytes: -2 becomes 0xfffe, written
                // as fe, ff.
                const auto v = static_cast<std::uint16_t>(fields::to_i16(x, scale, offset));
                p[0] = static_cast<char>(v & 0xff);
                p[1] = static_cast<char>(v >> 8);
                p += 2;
            }
        } else {
            static_assert(std::endian::native == std::endian::little, "MRVG floats are written as they lie");
            out.resize(at + layer.values.size() * 4);
            std::memcpy(out.data() + at, layer.values.data(), layer.values.size() * 4);
        }
    }
    return out;
}

http::ApiResult<std::string> encode_png(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                        std::uint32_t height) {
    // The context is freed on every return below, including the failures.
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
    if (!ctx) return std::unexpected(http::internal_error(Error("png header: out of memory")));
    // Must be set before encoding, as the finished image is fetched from the library's own buffer.
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, kPngLevel);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, kPngFilters);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    if (int e = spng_set_ihdr(ctx.get(), &ihdr); e != 0) {
        return std::unexpected(http::internal_error(Error(fmt::format("png header: {}", spng_strerror(e)))));
    }
    // The pixels are taken in the layout the image header declares, so they must hold width *
    // height * 3 bytes, row by row. Finalizing also writes the closing chunk.
    if (int e = spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
        e != 0) {
        return std::unexpected(http::internal_error(Error(fmt::format("png data: {}", spng_strerror(e)))));
    }
    std::size_t length = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &error);
    if (!buffer) return std::unexpected(http::internal_error(Error(fmt::format("png data: {}", spng_strerror(error)))));
    std::string out(static_cast<const char*>(buffer), length);
    // The library hands this buffer over to its caller, and freeing the context does not release
    // it; the bytes were copied just before.
    std::free(buffer);
    return out;
}

http::ApiResult<http::Response> write_grid_answer(const GridAnswer& answer) {
    const std::string& format = answer.format;
    if (format != "json" && format != "f32" && format != "i16" && format != "png") {
        return std::unexpected(
            http::bad_request(fmt::format("unknown format {} (json, f32, i16, png)", quoted_literal(format))));
    }
    Json header = grid_header(answer);
    if (format == "json") {
        http::Response response;
        response.headers.set("Content-Type", std::string(http::kJsonType));
        response.body = json_grid_body(header.dump(), answer.layers);
        return response;
    }
    if (format == "png") return png_answer(answer, std::move(header));
    // Only f32 and i16 get this far. The scale matters to i16 alone, as floats are copied
    // unchanged.
    const auto scale = fields::var_scale(answer.var).value_or(fields::VarScale{});
    std::string text = header.dump();
    std::string body = mrvg_body(text, answer.layers, format == "i16", scale.scale, scale.offset);
    // The text is moved only now, after the body has been built from it.
    return binary_response(std::move(body), "application/octet-stream", std::move(text));
}

}  // namespace mrv::api
