#pragma once
// A boat's polar file as the detail answer shows it: the file's JSON exactly as read, keys in
// the file's order, a number written without a fraction or exponent kept an integer and any
// other written as the shortest decimal of its double (1.0 stays 1.0, 43.6 stays 43.6).
#include <string>
#include <string_view>

#include "boat/boat.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

// The JSON text of the boat's polar file as it was read at load, held by the boat.
std::string_view polar_file_text(const boat::Boat& boat);

// The text rewritten compact by the rules above; an error when it is not JSON.
http::ApiResult<std::string> compact_polar_json(std::string_view text);

}  // namespace mrv::api
