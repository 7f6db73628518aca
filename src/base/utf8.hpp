#pragma once
// UTF-8 decoding and encoding, strict: no overlong forms, no surrogates, nothing above U+10FFFF.
#include <cstddef>
#include <string>
#include <string_view>

namespace mrv {

struct DecodedChar {
    char32_t code_point = 0;
    std::size_t length = 0;  // bytes taken; 0 when the bytes at that place are not UTF-8
};

// The character that starts at byte `at` of `text` (which must lie inside it).
DecodedChar decode_utf8_at(std::string_view text, std::size_t at);

// Whether the whole text is UTF-8.
bool is_utf8(std::string_view text);

// Appends the UTF-8 form of a code point (which must be a Unicode scalar value).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace mrv
