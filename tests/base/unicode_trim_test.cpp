#include "base/unicode_trim.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mrv {
namespace {

TEST(UnicodeTrim, TrimsWhiteSpaceOfEveryKindAtBothEnds) {
    const std::pair<std::string, std::string> table[] = {
        {" 10 ", "10"},
        {"\t\n\v\f\r10\r\n", "10"},
        {"\xE3\x80\x80\xC2\xA0x y\xE2\x80\xA9\xC2\x85", "x y"},  // U+3000, U+00A0 ... U+2029, U+0085
        {"\xE1\x9A\x80\xE2\x80\x8A"
         "7\xE2\x80\xAF\xE2\x81\x9F",
         "7"},  // U+1680, U+200A ... U+202F, U+205F
        {"\xE2\x80\x8B"
         "7",
         "\xE2\x80\x8B"
         "7"},  // U+200B is not white space
        {"\xEF\xBB\xBF"
         "7",
         "\xEF\xBB\xBF"
         "7"},  // nor is the byte-order mark
        {"   ", ""},
        {"", ""},
        {"\xFF ", "\xFF"},
        {" x\xC2", "x\xC2"},  // a cut character stops the trim
        {" \t\r\n\v\f", ""},
        {"  gfs ", "gfs"},
        {"\u00a0gfs\u3000", "gfs"},
        {"\u2028\u205f a b \u0085", "a b"},
        {"\u1680x\u200a", "x"},
        {" \xff ", "\xff"},
        {"x\xe3\x80", "x\xe3\x80"},  // a lone lead byte of a space character is not a space
    };
    for (const auto& [text, trimmed] : table) EXPECT_EQ(trim_unicode(text), trimmed) << text;
}

TEST(UnicodeTrim, WhiteSpaceProperty) {
    for (char32_t c : {U'\t', U'\r', U' ', U'\u0085', U'\u00A0', U'\u2000', U'\u2028', U'\u3000'}) {
        EXPECT_TRUE(is_unicode_white_space(c)) << static_cast<int>(c);
    }
    for (char32_t c : {U'x', U'\u180E', U'\u200B', U'\u2060', U'\uFEFF', U'\u0008'}) {
        EXPECT_FALSE(is_unicode_white_space(c)) << static_cast<int>(c);
    }
}

}  // namespace
}  // namespace mrv
