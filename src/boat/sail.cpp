#include "boat/sail.hpp"

#include <string>
#include <utility>

namespace mrv::boat {
namespace {

// Unicode White_Space, decoded from UTF-8 at either end of a text.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The code point starting at s[i] and its length, or length 0 when the bytes are no UTF-8.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return {0, 0};
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (t & 0x3F);
    }
    return {c, n};
}

std::string_view trim_unicode(std::string_view s) {
    while (!s.empty()) {
        auto [c, n] = decode_at(s, 0);
        if (n == 0 || !is_unicode_space(c)) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        std::size_t start = s.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        auto [c, n] = decode_at(s, start);
        if (n == 0 || start + n != s.size() || !is_unicode_space(c)) break;
        s.remove_suffix(n);
    }
    return s;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// An optional "+" and one or more digits with a value of at most 255.
std::optional<unsigned> small_number(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255) return std::nullopt;
    }
    return value;
}

}  // namespace

SailMask allowed_sails(Options options) {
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
