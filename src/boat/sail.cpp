/*
 * Maps option flags to sail sets and back, and turns typed text into a sail. allowed_sails and
 * sail_required_options state the same rule from two sides, so a change to one needs the same
 * change in the other.
 */
#include "boat/sail.hpp"

#include <string>
#include <utility>

#include "base/ascii_case.hpp"
#include "base/unicode_trim.hpp"

namespace mrv::boat {
namespace {

// An optional "+" and one or more digits with a value of at most 255.
std::optional<unsigned> small_number(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so value never passes 2559 and cannot overflow however long the
        // text is; "007" gives 7.
        if (value > 255) return std::nullopt;
    }
    return value;
}

}  // namespace

SailMask allowed_sails(Options options) {
    // Bit values follow id - 1: 3 is Jib and Spi (1 + 2), 72 is LightJib and LightGnk (8 + 64), 36
    // is Staysail and HeavyGnk (4 + 32), 16 is Code0.
    SailMask mask = 3;
    if (options & kOptionLight) mask |= 72;
    if (options & kOptionHeavy) mask |= 36;
    if (options & kOptionReach) mask |= 16;
    return mask;
}

Options sail_required_options(Sail sail) {
    switch (sail) {
        case Sail::LightJib:
        case Sail::LightGnk: return kOptionLight;
        case Sail::Staysail:
        case Sail::HeavyGnk: return kOptionHeavy;
        case Sail::Code0: return kOptionReach;
        case Sail::Jib:
        case Sail::Spi: break;
    }
    return 0;
}

std::optional<Sail> parse_sail(std::string_view text) {
    const std::string_view trimmed = trim_unicode(text);
    // A number settles the answer: "0" or "8" gives none here and is not tried as a name.
    if (auto n = small_number(trimmed)) return sail_from_id(static_cast<std::uint8_t>(*n));

    const std::string word = remove_chars(ascii_lower(trimmed), '_', ' ', '-');
    if (word == "stay") return Sail::Staysail;
    for (std::uint8_t id = 1; id <= kSailCount; ++id) {
        const Sail s = static_cast<Sail>(id);
        if (word == ascii_lower(sail_variant(s)) || word == ascii_lower(sail_key(s)) ||
            word == ascii_lower(sail_code(s)) || word == remove_chars(ascii_lower(sail_label(s)), ' ', ' ', ' ')) {
            return s;
        }
    }
    return std::nullopt;
}

}  // namespace mrv::boat
