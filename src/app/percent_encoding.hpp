#pragma once
// Percent-encoding for the parts of a mailto: link.
#include <string>
#include <string_view>

namespace mrv::app {

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as "%XX", upper case.
std::string percent_encode(std::string_view text);

}  // namespace mrv::app
