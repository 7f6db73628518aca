/*
 * Checks the sail ids 1 to 7, their texts and the options they need. parse_sail accepts a number
 * or a name, and each text the sail functions give out must parse back to the same sail.
 * allowed_sails turns options into a mask with bit id - 1 for each sail, and has to agree with
 * sail_required_options.
 */
#include "boat/sail.hpp"

#include <gtest/gtest.h>

namespace mrv::boat {
namespace {

TEST(Sail, Parse) {
    struct Case {
        std::string text;
        std::optional<Sail> want;
    };
    // A number may have spaces round it, a plus sign and leading zeros, but must come to 1 to 7.
    // Names match without regard to case, spaces, underscores or hyphens, so LIGHT-JIB and
    // light_jib are one name; U+00A0 and U+3000 at the ends are trimmed as well. The word gennaker
    // alone is refused, as it would fit both the light and the heavy one.
    const std::vector<Case> cases = {
        {"1", Sail::Jib},
        {"07", Sail::LightGnk},
        {"+3", Sail::Staysail},
        {" 5 ", Sail::Code0},
        {"0007", Sail::LightGnk},
        {"0", std::nullopt},
        {"8", std::nullopt},
        {"9", std::nullopt},
        {"255", std::nullopt},
        {"256", std::nullopt},  // read as a name then, which matches nothing
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"-3", std::nullopt},
        {"", std::nullopt},
        {"stay", Sail::Staysail},
        {"STAY", Sail::Staysail},
        {"Jib", Sail::Jib},
        {"spi", Sail::Spi},
        {"Staysail", Sail::Staysail},
        {"ss", Sail::Staysail},
        {"Light jib", Sail::LightJib},
        {"light_jib", Sail::LightJib},
        {"LIGHT-JIB", Sail::LightJib},
        {"LJ", Sail::LightJib},
        {"lightJib", Sail::LightJib},
        {"Code 0", Sail::Code0},
        {"code0", Sail::Code0},
        {"C0", Sail::Code0},
        {"heavy gennaker", Sail::HeavyGnk},
        {"HeavyGnk", Sail::HeavyGnk},
        {"hg", Sail::HeavyGnk},
        {"Light Gennaker", Sail::LightGnk},
        {"lg", Sail::LightGnk},
        {"\u00a0lightGnk\u3000", Sail::LightGnk},
        {"spinnaker", std::nullopt},
        {"gennaker", std::nullopt},
        {"st ay", Sail::Staysail},
        {"c 0", Sail::Code0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_sail(c.text), c.want) << "'" << c.text << "'";
}

TEST(Sail, NamesOfEverySailReadBack) {
    for (std::uint8_t id = 1; id <= 7; ++id) {
        // Each id from 1 to 7 gives a sail, so the dereference is valid; 0 and 8, just outside,
        // are tested after the loop.
        const Sail s = *sail_from_id(id);
        EXPECT_EQ(sail_id(s), id);
        for (auto text : {sail_variant(s), sail_key(s), sail_code(s), sail_label(s)}) {
            EXPECT_EQ(parse_sail(text), s) << text;
        }
        EXPECT_EQ(parse_sail(std::to_string(id)), s);
    }
    EXPECT_EQ(sail_from_id(0), std::nullopt);
    EXPECT_EQ(sail_from_id(8), std::nullopt);
}

TEST(Sail, Texts) {
    struct Case {
        Sail sail;
        std::string_view variant, key, code, label;
    };
    // Jib and Spi use one spelling for variant, code and label, while the other five have a
    // two-character code. The key is the variant with a small first letter.
    const std::vector<Case> cases = {
        {Sail::Jib, "Jib", "jib", "Jib", "Jib"},
        {Sail::Spi, "Spi", "spi", "Spi", "Spi"},
        {Sail::Staysail, "Staysail", "staysail", "SS", "Staysail"},
        {Sail::LightJib, "LightJib", "lightJib", "LJ", "Light jib"},
        {Sail::Code0, "Code0", "code0", "C0", "Code 0"},
        {Sail::HeavyGnk, "HeavyGnk", "heavyGnk", "HG", "Heavy gennaker"},
        {Sail::LightGnk, "LightGnk", "lightGnk", "LG", "Light gennaker"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sail_variant(c.sail), c.variant);
        EXPECT_EQ(sail_key(c.sail), c.key);
        EXPECT_EQ(sail_code(c.sail), c.code);
        EXPECT_EQ(sail_label(c.sail), c.label);
    }
}

TEST(Sail, AllowedByOptions) {
    struct Case {
        Options options;
        SailMask mask;
    };
    // 3 is Jib and Spi, bits 0 and 1. Light adds 72 = 8 + 64, ids 4 and 7; heavy adds 36 = 4 + 32,
    // ids 3 and 6; reach adds 16, id 5. Together 3 + 72 + 36 + 16 = 127, all seven sails.
    const std::vector<Case> cases = {
        {0, 3},
        {kOptionLight, 3 | 72},
        {kOptionHeavy, 3 | 36},
        {kOptionReach, 3 | 16},
        {kOptionFoil | kOptionHull | kOptionWinch | kOptionAutosail | kOptionFurler | kOptionJacket | kOptionLounge, 3},
        {1023, 127},
    };
    for (const auto& c : cases) EXPECT_EQ(allowed_sails(c.options), c.mask) << c.options;

    // A sail is allowed exactly when the options hold what it requires.
    for (unsigned bits = 0; bits < 8; ++bits) {
        for (std::uint8_t id = 1; id <= 7; ++id) {
            const Sail s = *sail_from_id(id);
            const bool allowed = allowed_sails(static_cast<Options>(bits)) & sail_bit(s);
            // All the required bits must be present, not just one of them. A sail that requires
            // nothing compares 0 with 0 and so is allowed under any options.
            EXPECT_EQ(allowed, (bits & sail_required_options(s)) == sail_required_options(s));
        }
    }
    EXPECT_EQ(option_names(sail_required_options(Sail::Code0)), std::vector<std::string_view>{"reach"});
    EXPECT_TRUE(option_names(sail_required_options(Sail::Spi)).empty());
}

}  // namespace
}  // namespace mrv::boat
