/*
 * Reads the image header out of a PNG stream, measures the stream by walking its chunks, and
 * judges whether colour type and depth suit a declared number of bits per value. The two checks
 * work only on the PngHeader that the reader fills, so the reader must have succeeded first.
 */
#include "grib/png_header.hpp"

#include <cstring>

#include "grib/internal/big_endian.hpp"

namespace mrv::grib {
namespace {

constexpr unsigned kGrey = 0, kRgb = 2, kGreyAlpha = 4, kRgba = 6;

}  // namespace

Result<PngHeader> read_png_header(Bytes png) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Anything else is refused here too: g2c's reader would let libpng skip past the end.
    if (png.size() < 26 || std::memcmp(png.data(), kSignature, 8) != 0 ||
        std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
        return fail("the data section holds no PNG stream");
    }
    // Every chunk up to IEND must lie inside the section: g2c's reader hands libpng whatever
    // bytes it asks for, past the end of the stream.
    const std::uint64_t size = png.size();
    // The walk starts after the signature. A chunk takes 12 octets (length, type, CRC) besides its
    // data, so a 13-octet IHDR moves `at` from 8 to 33.
    std::uint64_t at = 8;
    for (;;) {
        if (at + 12 > size) return fail("the PNG stream of the data section is cut short");
        const std::uint64_t length = be32(png.data() + at);
        // Subtracting cannot wrap, since the test above ensured that at + 12 is at most size.
        if (length > size - at - 12) return fail("the PNG stream of the data section is cut short");
        const bool end = std::memcmp(png.data() + at + 4, "IEND", 4) == 0;
        at += 12 + length;
        if (end) break;
    }
    PngHeader h;
    h.width = be32(png.data() + 16);
    h.height = be32(png.data() + 20);
    h.depth = png[24];
    h.colour = png[25];
    h.stream_length = at;
    return h;
}

unsigned png_pixel_bits(const PngHeader& h) {
    // Any colour type other than 2, 4 and 6 counts as one channel.
    const unsigned channels = h.colour == kRgb ? 3 : h.colour == kGreyAlpha ? 2 : h.colour == kRgba ? 4 : 1;
    return h.depth * channels;
}

Result<void> check_png_pixels(const PngHeader& h, unsigned bits_per_value) {
    // 12 bits round up to 2 octets, so grey must be 16 deep; 24 bits give 3 octets, which only RGB
    // at depth 8 matches.
    const unsigned octets = (bits_per_value + 7) / 8;
    const bool grey = h.colour == kGrey && (h.depth == 8 || h.depth == 16) && h.depth == octets * 8;
    const bool colour = (h.colour == kRgb && octets == 3) || (h.colour == kRgba && octets == 4);
    if (grey || (colour && h.depth == 8)) return {};
    return fail("the data section holds a PNG image of colour type {} and {} bits a channel for {} bits per value",
                h.colour, h.depth, bits_per_value);
}

Result<void> check_png_for_g2c(const PngHeader& h, unsigned bits_per_value) {
    if (png_pixel_bits(h) == bits_per_value) return {};
    return fail("g2c: a PNG image of {} bits a pixel for {} bits per value is not read correctly", png_pixel_bits(h),
                bits_per_value);
}

}  // namespace mrv::grib
