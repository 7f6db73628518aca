/*
 * Compares the whole lowered text with fixed names; the accented spelling is matched as written,
 * since ASCII lowering leaves a capital accented letter alone.
 */
#include "api/routes/parse_side.hpp"

#include <string>

#include "base/ascii_case.hpp"

namespace mrv::api {

boat::Side parse_side(std::string_view text) {
    const std::string t = ascii_lower(text);
    if (t == "p" || t == "port" || t == "babord" || t == "b\u00e2bord") return boat::Side::port;
    if (t == "s" || t == "stbd" || t == "starboard" || t == "tribord") return boat::Side::starboard;
    return boat::Side::any;
}

}  // namespace mrv::api
