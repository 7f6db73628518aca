#pragma once
// The game's seven sails, held as ids 1 to 7 (0 stands for no sail, or the best sail, where
// a caller says so), their names and the sail masks that options allow.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "boat/options.hpp"

namespace mrv::boat {

enum class Sail : std::uint8_t {
    Jib = 1,
    Spi = 2,
    Staysail = 3,
    LightJib = 4,
    Code0 = 5,
    HeavyGnk = 6,
    LightGnk = 7,
};

inline constexpr std::size_t kSailCount = 7;

// A set of sails: bit (id - 1) for each.
using SailMask = std::uint8_t;

// Indexed by id - 1.
inline constexpr std::array<std::string_view, kSailCount> SAIL_VARIANTS = {"Jib",   "Spi",      "Staysail", "LightJib",
                                                                           "Code0", "HeavyGnk", "LightGnk"};
// The JSON key of the sail's speed table and entries.
inline constexpr std::array<std::string_view, kSailCount> SAIL_KEYS = {"jib",   "spi",      "staysail", "lightJib",
                                                                       "code0", "heavyGnk", "lightGnk"};
inline constexpr std::array<std::string_view, kSailCount> SAIL_CODES = {"Jib", "Spi", "SS", "LJ", "C0", "HG", "LG"};
inline constexpr std::array<std::string_view, kSailCount> SAIL_LABELS = {
    "Jib", "Spi", "Staysail", "Light jib", "Code 0", "Heavy gennaker", "Light gennaker"};

inline constexpr std::uint8_t sail_id(Sail s) { return static_cast<std::uint8_t>(s); }
inline constexpr std::size_t sail_index(Sail s) { return static_cast<std::size_t>(s) - 1; }
inline constexpr SailMask sail_bit(Sail s) { return static_cast<SailMask>(1u << sail_index(s)); }

// The sail of an id 1 to 7; none for any other id.
inline constexpr std::optional<Sail> sail_from_id(std::uint8_t id) {
    if (id < 1 || id > kSailCount) return std::nullopt;
    return static_cast<Sail>(id);
}

inline constexpr std::string_view sail_variant(Sail s) { return SAIL_VARIANTS[sail_index(s)]; }
inline constexpr std::string_view sail_key(Sail s) { return SAIL_KEYS[sail_index(s)]; }
inline constexpr std::string_view sail_code(Sail s) { return SAIL_CODES[sail_index(s)]; }
inline constexpr std::string_view sail_label(Sail s) { return SAIL_LABELS[sail_index(s)]; }

// Jib and Spi always; LightJib and LightGnk with light; Staysail and HeavyGnk with heavy;
// Code0 with reach.
SailMask allowed_sails(Options options);

// The options a sail needs (none for Jib and Spi).
Options sail_required_options(Sail sail);

// An id 0 to 255 (a sail when 1 to 7), "stay", or a variant, key, code or label in any case,
// without "_", "-" and " ". No message: each caller words its own refusal.
std::optional<Sail> parse_sail(std::string_view text);

}  // namespace mrv::boat
