#pragma once
// How a change of tack is told to be a tack or a gybe.
#include <cstdint>
#include <optional>
#include <string_view>

namespace mrv::search {

enum class GybeRule : std::uint8_t {
    end_angle = 0,  // a gybe when the twa after the change is 90 degrees or more off the wind
    turn = 1,  // a gybe when the twa magnitudes before and after add up to more than 180
};

// "end", "endangle", "game": end_angle; "turn": turn; ASCII letters in any case, blanks,
// hyphens and underscores ignored. Anything else is refused.
std::optional<GybeRule> parse_gybe_rule(std::string_view text);

}  // namespace mrv::search
