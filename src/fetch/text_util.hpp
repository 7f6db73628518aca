#pragma once
// Small text helpers of the download engine: Unicode white-space trimming, UTF-8 checks and
// ASCII case folding (ids and names are matched ignoring ASCII case only).
#include <string>
#include <string_view>

namespace mrv::fetch {

// The text without the Unicode white space (White_Space property) at either end. Bytes that
// are not valid UTF-8 count as text, never as space.
std::string_view trim_unicode(std::string_view text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view text);

std::string ascii_lower(std::string_view text);

// Equal ignoring ASCII case; lengths must match.
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace mrv::fetch
