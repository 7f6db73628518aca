/*
 * Accepts a body only when its start tag, edition, declared length and end tag all agree with its
 * size.
 */
#include "fetch/grib_check.hpp"

#include <algorithm>
#include <string_view>

namespace mrv::fetch {

Result<std::uint64_t> check_grib_message(std::span<const std::uint8_t> bytes) {
    const std::uint64_t length = bytes.size();
    // Sixteen bytes cover the reads of byte 7 and bytes 8 to 15 below.
    if (length < 16) return fail("message too short ({} bytes)", length);
    const auto starts = [&](std::size_t at, std::string_view text) {
        return std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    if (!starts(0, "GRIB")) return fail("message does not start with GRIB");
    if (bytes[7] != 2) return fail("GRIB edition {}, expected 2", bytes[7]);
    std::uint64_t declared = 0;
    // The length is big-endian: six zero bytes, then 0x01 and 0x2C, give 1 * 256 + 44 = 300.
    for (std::size_t i = 8; i < 16; ++i) declared = (declared << 8) | bytes[i];
    if (declared != length) return fail("indicator declares {} bytes, got {}", declared, length);
    if (!starts(bytes.size() - 4, "7777")) return fail("message does not end with 7777");
    return length;
}

}  // namespace mrv::fetch
