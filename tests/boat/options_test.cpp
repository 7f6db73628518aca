/*
 * Checks the conversion between a set of boat options, held as bits, and its text forms. Parsing
 * trims the text, then takes the words none and all, a run of code letters, or a comma-separated
 * list of names. Writing gives letters, a list of names or the names joined by commas, and what is
 * written must parse back to the same bits. An unknown piece refuses the whole text and is quoted
 * in the error.
 */
#include "boat/options.hpp"

#include <gtest/gtest.h>

namespace mrv::boat {
namespace {

// Builds the complete expected message, so a test fails if either the quoted piece or the list of
// accepted names changes.
std::string unknown(std::string_view piece) {
    return "unknown option " + std::string(piece) +
           ": use light, heavy, reach, foil, hull, winch, furler, jacket, lounge, autosail or the code "
           "lhrfpwmjca";
}

TEST(Options, ParseAccepts) {
    struct Case {
        std::string text;
        Options want;
    };
    // The word all must be recognised before code letters: read as letters it would be a, l, l,
    // giving 64 | 1 = 65 and not 1023. Repeated letters count once, empty pieces between commas
    // are skipped, and names ignore case, spaces, hyphens and underscores.
    const std::vector<Case> cases = {
        {"", 0},
        {"   ", 0},
        {"\u00a0\t\u3000", 0},
        {"none", 0},
        {"all", 1023},
        {" all ", 1023},
        {"\u2003all\u2028", 1023},
        {"lhrfpwmjca", 1023},
        {"fl", 9},
        {"ll", 1},
        {"a", 64},
        {"c", 512},
        {"m", 128},
        {" fp ", 24},
        {"foil", 8},
        {"Foil", 8},
        {"FOILS", 8},
        {"light, heavy", 3},
        {"light,,heavy", 3},
        {"light,heavy,", 3},
        {",", 0},
        {" , ,", 0},
        {"Magic Furler", 128},
        {"magic-furler", 128},
        {"VRtex jacket", 256},
        {"vrtex", 256},
        {"comfort_lounge", 512},
        {"Comfort Lounge PUG", 512},
        {"Auto Sail", 64},
        {"auto", 64},
        {"pro, winches", 32},
        {"polish,hull", 16},
        {"reach ,\u00a0Foil\u00a0, auto-sail", 4 | 8 | 64},
        {"light,heavy,reach,foil,hull,winch,furler,jacket,lounge,autosail", 1023},
    };
    for (const auto& c : cases) {
        auto r = parse_options(c.text);
        ASSERT_TRUE(r) << "'" << c.text << "': " << r.error().chain();
        EXPECT_EQ(*r, c.want) << "'" << c.text << "'";
    }
}

TEST(Options, ParseRefusesTheFirstUnknownPieceAsWritten) {
    struct Case {
        std::string text;
        std::string piece;
    };
    // The words all and none count only in lower case and as the entire text; inside a list they
    // are unknown pieces.
    const std::vector<Case> cases = {
        {"All", "All"},
        {"NONE", "NONE"},
        {"lx", "lx"},
        {"light heavy", "light heavy"},
        {"light, bogus", " bogus"},
        {"light,all", "all"},
        {"none,light", "none"},
        {"x, y", "x"},
        {" light ,bogus \u00a0", "bogus"},  // the whole text is trimmed before it is split
        {"L", "L"},  // letters are lower case only
        {"l,x", "l"},  // letters are read only without a comma
        {"foil\u00e9", "foil\u00e9"},
    };
    for (const auto& c : cases) {
        auto r = parse_options(c.text);
        ASSERT_FALSE(r) << "'" << c.text << "'";
        EXPECT_EQ(r.error().chain(), unknown(c.piece));
    }
    // The first 24 characters are 15 of prefix, 6 for the piece with its leading space, and 3
    // more. The double space shows that the piece is quoted untrimmed.
    EXPECT_EQ(parse_options("light, bogus").error().chain().substr(0, 24), "unknown option  bogus: u");
}

TEST(Options, Writers) {
    struct Case {
        Options options;
        std::string letters;
        std::vector<std::string_view> names;
        std::string display;
    };
    // Output follows the letter code's order, not the bit values: lounge (512) comes before
    // autosail (64). Bits above 1023 are dropped, so 0xFC00 writes nothing.
    const std::vector<Case> cases = {
        {0, "", {}, ""},
        {1 | 8 | 16, "lfp", {"light", "foil", "hull"}, "light,foil,hull"},
        {64 | 512, "ca", {"lounge", "autosail"}, "lounge,autosail"},
        {1023,
         "lhrfpwmjca",
         {"light", "heavy", "reach", "foil", "hull", "winch", "furler", "jacket", "lounge", "autosail"},
         "light,heavy,reach,foil,hull,winch,furler,jacket,lounge,autosail"},
        {static_cast<Options>(0xFC00), "", {}, ""},
        {static_cast<Options>(0xFFFF),
         "lhrfpwmjca",
         {"light", "heavy", "reach", "foil", "hull", "winch", "furler", "jacket", "lounge", "autosail"},
         "light,heavy,reach,foil,hull,winch,furler,jacket,lounge,autosail"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(option_letters(c.options), c.letters) << c.options;
        EXPECT_EQ(option_names(c.options), c.names) << c.options;
        EXPECT_EQ(display_options(c.options), c.display) << c.options;
    }
}

TEST(Options, TextsGoBothWays) {
    // Covers all 1024 combinations, with 0 passing through the empty text. No letter output can be
    // mistaken for the word all, because each letter is written at most once.
    for (unsigned bits = 0; bits <= 1023; ++bits) {
        const auto o = static_cast<Options>(bits);
        auto by_letters = parse_options(option_letters(o));
        ASSERT_TRUE(by_letters);
        EXPECT_EQ(*by_letters, o);
        auto by_names = parse_options(display_options(o));
        ASSERT_TRUE(by_names);
        EXPECT_EQ(*by_names, o);
    }
}

TEST(Options, RemoveChars) {
    EXPECT_EQ(remove_chars("a_b-c d__", '_', '-', ' '), "abcd");
    EXPECT_EQ(remove_chars("", '_', '-', ' '), "");
    // The same character may be given more than once, and the rest keep their order.
    EXPECT_EQ(remove_chars("xyz", 'x', 'x', 'x'), "yz");
}

}  // namespace
}  // namespace mrv::boat
