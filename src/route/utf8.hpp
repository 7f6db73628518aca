#pragma once
// Strict UTF-8 validation: no overlong forms, no surrogates, nothing above U+10FFFF.
#include <optional>
#include <string>
#include <string_view>

namespace mrv::route {

// Nothing for valid UTF-8, else a message naming the byte where the text stops being valid.
std::optional<std::string> utf8_error(std::string_view text);

}  // namespace mrv::route
