/*
 * Trims, validates and compares text held as raw bytes. Trimming and validation both walk the text
 * through one strict UTF-8 decoder and differ in how they treat a malformed byte: trimming keeps
 * it as text and moves on by one, validation stops. The case helpers change only A to Z, so the
 * bytes of multi-byte characters pass through untouched and the locale plays no part.
 */
#include "fetch/text_util.hpp"

#include <cstdint>
#include <optional>

namespace mrv::fetch {
namespace {

struct Decoded {
    char32_t code;
    std::size_t length;
};

// Decodes one well-formed UTF-8 sequence at `at`; none for a malformed one.
std::optional<Decoded> decode_at(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t b0 = byte(at);
    if (b0 < 0x80) return Decoded{b0, 1};
    std::size_t len = 0;
    char32_t code = 0;
    char32_t min = 0;
    // C0 and C1 could only start overlong forms, and bytes from F5 up would pass U+10FFFF, so none
    // of them is accepted as a lead byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, code = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, code = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, code = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + len > s.size()) return std::nullopt;
    for (std::size_t i = 1; i < len; ++i) {
        const std::uint8_t b = byte(at + i);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        code = (code << 6) | (b & 0x3F);
    }
    // The lead byte alone cannot rule out every bad value: E0 80 80 decodes to 0, below the
    // minimum 0x800, and F4 90 80 80 to 0x110000.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return Decoded{code, len};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view trim_unicode(std::string_view text) {
    // One forward pass: the end of the text is the end of its last character that is not space.
    std::size_t first = text.size();
    std::size_t last = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto d = decode_at(text, at);
        const std::size_t len = d ? d->length : 1;
        if (!d || !is_white_space(d->code)) {
            // text.size() stands for "nothing found yet", which no real start can equal because
            // `at` stays below it here.
            if (first == text.size()) first = at;
            last = at + len;
        }
        at += len;
    }
    if (first == text.size()) return text.substr(text.size());
    return text.substr(first, last - first);
}

bool is_valid_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto d = decode_at(text, at);
        if (!d) return false;
        at += d->length;
    }
    return true;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace mrv::fetch
