#include "fetch/text_util.hpp"

#include <gtest/gtest.h>

namespace mrv::fetch {
namespace {

struct TrimCase {
    std::string text;
    std::string want;
};

class TrimUnicode : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimUnicode, DropsWhiteSpaceAtBothEnds) { EXPECT_EQ(trim_unicode(GetParam().text), GetParam().want); }

INSTANTIATE_TEST_SUITE_P(
    Texts, TrimUnicode,
    testing::Values(TrimCase{"", ""}, TrimCase{" \t\r\n\v\f", ""}, TrimCase{"  gfs ", "gfs"},
                    TrimCase{"\u00a0gfs\u3000", "gfs"}, TrimCase{"\u2028\u205f a b \u0085", "a b"},
                    TrimCase{"\u1680x\u200a", "x"},
                    // Not white space: zero-width space, and a byte that is not UTF-8.
                    TrimCase{"\u200bx", "\u200bx"}, TrimCase{" \xff ", "\xff"},
                    // A lone lead byte of a space character is not a space.
                    TrimCase{"x\xe3\x80", "x\xe3\x80"}));

TEST(Utf8, TellsWellFormedText) {
    EXPECT_TRUE(is_valid_utf8("données/é€𝄞"));
    EXPECT_FALSE(is_valid_utf8("\xc3"));          // cut short
    EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong "/"
    EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // a surrogate
    EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));
}

TEST(AsciiCase, FoldsAsciiLettersOnly) {
    EXPECT_EQ(ascii_lower("ICON-EU Ä"), "icon-eu Ä");
    EXPECT_TRUE(ascii_iequals("ECMWF-IFS", "ecmwf-ifs"));
    EXPECT_FALSE(ascii_iequals("gfs", "gfs "));
}

}  // namespace
}  // namespace mrv::fetch
