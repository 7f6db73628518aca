/*
 * Trims white space from both ends of UTF-8 text by decoding one character at a time, first from
 * the front, then from the back. The result is a view into the caller's bytes and must not outlive
 * them.
 */
#include "base/unicode_trim.hpp"

#include "base/utf8.hpp"

namespace mrv {

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode(std::string_view text) {
    while (!text.empty()) {
        const DecodedChar d = decode_utf8_at(text, 0);
        if (d.length == 0 || !is_unicode_white_space(d.code_point)) break;
        text.remove_prefix(d.length);
    }
    while (!text.empty()) {
        // Step back over continuation bytes to the start of the last character.
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const DecodedChar d = decode_utf8_at(text, start);
        // The decoded character must end exactly where the text ends; otherwise the last bytes are
        // stray and trimming stops.
        if (d.length == 0 || start + d.length != text.size() || !is_unicode_white_space(d.code_point)) break;
        text.remove_suffix(d.length);
    }
    return text;
}

}  // namespace mrv
