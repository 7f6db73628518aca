/*
 * Converts between the option bit set and its text forms. Parsing tries the fixed words first,
 * then a plain string of letters, then a comma-separated list matched against kWords. Writing
 * walks OPTION_TABLE instead, so its order decides the output whatever the bit values are. Adding
 * an option means extending both tables, since the parser's list branch does not consult
 * OPTION_TABLE.
 */
#include "boat/options.hpp"

#include <algorithm>
#include <utility>

#include "base/ascii_case.hpp"
#include "base/unicode_trim.hpp"

namespace mrv::boat {
namespace {

struct Word {
    std::string_view word;
    Options bit;
};

// Every word a list may use, after lower-casing and removing "_", "-" and " ".
constexpr std::array<Word, 20> kWords = {{
    {"light", kOptionLight},          {"heavy", kOptionHeavy},
    {"reach", kOptionReach},          {"foil", kOptionFoil},
    {"foils", kOptionFoil},           {"hull", kOptionHull},
    {"polish", kOptionHull},          {"pro", kOptionWinch},
    {"winch", kOptionWinch},          {"winches", kOptionWinch},
    {"auto", kOptionAutosail},        {"autosail", kOptionAutosail},
    {"furler", kOptionFurler},        {"magicfurler", kOptionFurler},
    {"jacket", kOptionJacket},        {"vrtex", kOptionJacket},
    {"vrtexjacket", kOptionJacket},   {"lounge", kOptionLounge},
    {"comfortlounge", kOptionLounge}, {"comfortloungepug", kOptionLounge},
}};

// The match is case-sensitive. The pointer leads into the constant table, so it stays valid for
// the whole run.
const OptionRecord* by_letter(char c) {
    auto it =
        std::find_if(OPTION_TABLE.begin(), OPTION_TABLE.end(), [c](const OptionRecord& r) { return r.letter == c; });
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
    // This has to come before the letter test: "all" consists of valid letters and would otherwise
    // be read as a, l, l, giving 64 | 1 = 65. The comparison is exact, so "All" ends up as an
    // unknown word.
    if (trimmed == "all") return kAllOptions;
    if (trimmed == "none" || trimmed.empty()) return Options{0};

    // No entry of kWords is made of option letters alone, so a single name is not mistaken for a
    // letter string. "lhw" gives 1 | 2 | 32 = 35, and a repeated letter changes nothing.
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
        // Case and separators are dropped before the lookup, so "Magic_Furler" and "magic furler"
        // both become "magicfurler". The error message quotes the piece as it was typed.
        const std::string word = remove_chars(ascii_lower(trim_unicode(piece)), '_', '-', ' ');
        // Empty pieces are skipped, so "light,,foil," gives 1 | 8 = 9.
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
    // Autosail and furler together (64 | 128) give "ma", furler first although its bit is higher.
    // Bits that have no table entry are left out.
    for (const auto& r : OPTION_TABLE) {
        if (options & r.bit) out += r.letter;
    }
    return out;
}

// The views point at the table's literals, so they outlive the call.
std::vector<std::string_view> option_names(Options options) {
    std::vector<std::string_view> out;
    for (const auto& r : OPTION_TABLE) {
        if (options & r.bit) out.push_back(r.name);
    }
    return out;
}

// Each name written is also in kWords, so parse_options reads the result back to the same set, and
// the empty text back to 0.
std::string display_options(Options options) {
    std::string out;
    for (auto name : option_names(options)) {
        if (!out.empty()) out += ',';
        out += name;
    }
    return out;
}

}  // namespace mrv::boat
