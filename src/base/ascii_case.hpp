#pragma once
// Case folding of ASCII letters only: ids, names and keywords are matched ignoring ASCII case,
// and every other byte (UTF-8 included) is kept as it is.
#include <string>
#include <string_view>

namespace mrv {

std::string ascii_lower(std::string_view text);

// Equal ignoring ASCII case; lengths must match.
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace mrv
