/*
 * Walks the text one character at a time: the lead byte sets the length and the range allowed for
 * the second byte, and the first sequence that does not fit ends the walk with its zero-based
 * offset.
 */
#include "route/utf8.hpp"

#include <fmt/format.h>

namespace mrv::route {

std::optional<std::string> utf8_error(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // Lead bytes that match no case, such as 0x80 to 0xC1 and 0xF5 upward, keep len 0 and are
        // refused below.
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c == 0xE0) len = 3, lo = 0xA0;
        else if (c == 0xED) len = 3, hi = 0x9F;  // no surrogates
        else if (c >= 0xE1 && c <= 0xEF) len = 3;
        else if (c == 0xF0) len = 4, lo = 0x90;
        else if (c == 0xF4) len = 4, hi = 0x8F;  // nothing above U+10FFFF
        else if (c >= 0xF1 && c <= 0xF3) len = 4;
        // The length is tested before any further byte is read, so a sequence cut off by the end
        // of the text fails without reading past it.
        bool ok = len != 0 && n - i >= len && s[i + 1] >= lo && s[i + 1] <= hi;
        for (std::size_t k = 2; ok && k < len; ++k) ok = (s[i + k] & 0xC0) == 0x80;
        if (!ok) return fmt::format("invalid UTF-8 at byte {}", i);
        i += len;
    }
    return std::nullopt;
}

}  // namespace mrv::route
