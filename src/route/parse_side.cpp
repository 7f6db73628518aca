/*
 * Reads a side from English or French words or their initials; only ASCII letters are lowered, and
 * empty or unknown text gives `any` rather than an error.
 */
#include "route/parse_side.hpp"

#include <string>

namespace mrv::route {

boat::Side parse_side(std::string_view text) {
    std::string t(text);
    for (char& c : t) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (t == "p" || t == "port" || t == "babord" || t == "b\u00e2bord") return boat::Side::port;
    if (t == "s" || t == "stbd" || t == "starboard" || t == "tribord") return boat::Side::starboard;
    return boat::Side::any;
}

}  // namespace mrv::route
