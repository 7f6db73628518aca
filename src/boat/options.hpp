#pragma once
// The game's boat options, a 16-bit set, and their text forms: letters ("lhrfpwmjca"), names
// and the words a request may use.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace mrv::boat {

using Options = std::uint16_t;

inline constexpr Options kOptionLight = 1;
inline constexpr Options kOptionHeavy = 2;
inline constexpr Options kOptionReach = 4;
inline constexpr Options kOptionFoil = 8;
inline constexpr Options kOptionHull = 16;
inline constexpr Options kOptionWinch = 32;
inline constexpr Options kOptionAutosail = 64;
inline constexpr Options kOptionFurler = 128;
inline constexpr Options kOptionJacket = 256;
inline constexpr Options kOptionLounge = 512;
inline constexpr Options kAllOptions = 1023;

struct OptionRecord {
    std::string_view name;
    char letter;
    Options bit;
};

// Table order, which is the order of every list and letter string written; it is not bit
// order (autosail comes last).
inline constexpr std::array<OptionRecord, 10> OPTION_TABLE = {{
    {"light", 'l', kOptionLight},
    {"heavy", 'h', kOptionHeavy},
    {"reach", 'r', kOptionReach},
    {"foil", 'f', kOptionFoil},
    {"hull", 'p', kOptionHull},
    {"winch", 'w', kOptionWinch},
    {"furler", 'm', kOptionFurler},
    {"jacket", 'j', kOptionJacket},
    {"lounge", 'c', kOptionLounge},
    {"autosail", 'a', kOptionAutosail},
}};

// "all", "none" or empty, a string of option letters, or a comma-separated list of names.
Result<Options> parse_options(std::string_view text);

// The letters of the set in table order ("" for none).
std::string option_letters(Options options);

// The names of the set in table order.
std::vector<std::string_view> option_names(Options options);

// The names joined by "," ("" for none).
std::string display_options(Options options);

// A copy of the text without any of the three characters.
std::string remove_chars(std::string_view text, char a, char b, char c);

}  // namespace mrv::boat
