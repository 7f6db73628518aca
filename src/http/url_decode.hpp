#pragma once
// Percent-decoding of request paths and queries. An escape that is not "%" and two hex digits is
// kept as written.
#include <string>
#include <string_view>

namespace mrv::http {

std::string percent_decode(std::string_view text);
// As in a form-encoded query: "+" is a blank, then percent escapes are decoded.
std::string form_decode(std::string_view text);

}  // namespace mrv::http
