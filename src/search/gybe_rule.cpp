/*
 * Reads the gybe rule from request text by dropping separators and lowering ASCII letters first,
 * so "End-Angle" matches as "endangle"; empty text gives no rule.
 */
#include "search/gybe_rule.hpp"

#include <string>

namespace mrv::search {

std::optional<GybeRule> parse_gybe_rule(std::string_view text) {
    std::string t;
    t.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '_') continue;
        t.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    if (t == "end" || t == "endangle" || t == "game") return GybeRule::end_angle;
    if (t == "turn") return GybeRule::turn;
    return std::nullopt;
}

}  // namespace mrv::search
