#include "boat/options.hpp"

#include <algorithm>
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

struct Word {
    std::string_view word;
    Options bit;
};

// Every word a list may use, after lower-casing and removing "_", "-" and " ".
constexpr std::array<Word, 20> kWords = {{
    {"light", kOptionLight},
    {"heavy", kOptionHeavy},
    {"reach", kOptionReach},
    {"foil", kOptionFoil},
    {"foils", kOptionFoil},
    {"hull", kOptionHull},
    {"polish", kOptionHull},
    {"pro", kOptionWinch},
    {"winch", kOptionWinch},
    {"winches", kOptionWinch},
    {"auto", kOptionAutosail},
    {"autosail", kOptionAutosail},
    {"furler", kOptionFurler},
    {"magicfurler", kOptionFurler},
    {"jacket", kOptionJacket},
    {"vrtex", kOptionJacket},
    {"vrtexjacket", kOptionJacket},
    {"lounge", kOptionLounge},
    {"comfortlounge", kOptionLounge},
    {"comfortloungepug", kOptionLounge},
}};

const OptionRecord* by_letter(char c) {
    auto it = std::find_if(OPTION_TABLE.begin(), OPTION_TABLE.end(),
                           [c](const OptionRecord& r) { return r.letter == c; });
    return it == OPTION_TABLE.end() ? nullptr : &*it;
}

}  // namespace

std::string remove_chars(std::string_view text, char a, char b, char c) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch != a && ch != b && ch != c) out += ch;
    }
    return out;
}

Result<Options> parse_options(std::string_view text) {
    const std::string_view trimmed = trim_unicode(text);
    if (trimmed == "all") return kAllOptions;
    if (trimmed == "none" || trimmed.empty()) return Options{0};

    if (trimmed.find(',') == std::string_view::npos &&
        std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return by_letter(c) != nullptr; })) {
        Options out = 0;
        for (char c : trimmed) out |= by_letter(c)->bit;
        return out;
    }

    Options out = 0;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = trimmed.find(',', begin);
        const std::string_view piece =
            trimmed.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin);
        std::string word(trim_unicode(piece));
        for (char& c : word) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        word = remove_chars(word, '_', '-', ' ');
        if (!word.empty()) {
            auto it = std::find_if(kWords.begin(), kWords.end(), [&](const Word& w) { return w.word == word; });
            if (it == kWords.end()) {
                return fail(
                    "unknown option {}: use light, heavy, reach, foil, hull, winch, furler, jacket, lounge, "
                    "autosail or the code lhrfpwmjca",
                    piece);
            }
            out |= it->bit;
        }
        if (comma == std::string_view::npos) break;
        begin = comma + 1;
    }
    return out;
}

std::string option_letters(Options options) {
    std::string out;
    for (const auto& r : OPTION_TABLE) {
        if (options & r.bit) out += r.letter;
    }
    return out;
}

std::vector<std::string_view> option_names(Options options) {
    std::vector<std::string_view> out;
    for (const auto& r : OPTION_TABLE) {
        if (options & r.bit) out.push_back(r.name);
    }
    return out;
}

std::string display_options(Options options) {
    std::string out;
    for (auto name : option_names(options)) {
        if (!out.empty()) out += ',';
        out += name;
    }
    return out;
}

}  // namespace mrv::boat
