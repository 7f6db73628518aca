#pragma once
// Trimming by the Unicode White_Space property, on UTF-8 text.
#include <string_view>

namespace mrv {

// Whether a code point has the Unicode White_Space property (tab to carriage return, blank,
// U+0085, no-break space, the typographic spaces, line and paragraph separators...).
bool is_unicode_white_space(char32_t code_point);

// The text without white space at either end. Trimming stops at bytes that are not UTF-8.
std::string_view trim_unicode(std::string_view text);

}  // namespace mrv
