#pragma once
// The header of the PNG stream in a data section, and the pairings of image and bits per
// value that each decoder reads correctly.
#include <cstdint>

#include "base/error.hpp"
#include "grib/sections.hpp"

namespace mrv::grib {

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned depth = 0;  // bits a channel
    unsigned colour = 0;  // PNG colour type
    std::uint64_t stream_length = 0;  // up to the end of the IEND chunk
};

// Walks the chunks up to IEND, each inside `stream`.
Result<PngHeader> read_png_header(Bytes stream);

// The bits of one pixel: depth times channels.
unsigned png_pixel_bits(const PngHeader& header);

// Values of `bits_per_value` bits travel as whole octets: grey of 8 or 16 bits, RGB or RGBA of
// 8 bits a channel, the size rounded up to octets. Any other image is refused.
Result<void> check_png_pixels(const PngHeader& header, unsigned bits_per_value);

// g2c reads the pixels as a run of `bits_per_value`-bit integers: right only when a pixel
// holds exactly that many bits.
Result<void> check_png_for_g2c(const PngHeader& header, unsigned bits_per_value);

}  // namespace mrv::grib
