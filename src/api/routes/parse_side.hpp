#pragma once
// A side or tack named in a request.
#include <string_view>

#include "boat/race.hpp"

namespace mrv::api {

// "p", "port", "babord", "bâbord": port; "s", "stbd", "starboard", "tribord": starboard;
// ASCII letters in any case, nothing trimmed. Anything else gives any, which a caller that
// needs a side reads as none.
boat::Side parse_side(std::string_view text);

}  // namespace mrv::api
