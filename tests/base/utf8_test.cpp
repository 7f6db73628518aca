/*
 * Checks that is_utf8 accepts well-formed text and refuses each kind of malformed sequence listed,
 * and that append_utf8 and decode_utf8_at undo each other.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

namespace mrv {
namespace {

TEST(Utf8, TellsWellFormedText) {
    EXPECT_TRUE(is_utf8("données/é€𝄞"));
    EXPECT_TRUE(is_utf8(""));
    EXPECT_FALSE(is_utf8("\xc3"));  // cut short
    EXPECT_FALSE(is_utf8("\xc0\xaf"));  // overlong "/"
    EXPECT_FALSE(is_utf8("\xed\xa0\x80"));  // a surrogate
    EXPECT_FALSE(is_utf8("\xf4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(is_utf8("ab\x80"));  // a lone continuation byte
}

TEST(Utf8, EncodesWhatItDecodes) {
    // Covers encoded lengths of one to four bytes, and ends with the highest code point there is.
    for (char32_t c : {U'a', U'\u00e9', U'\u20ac', U'\U0001D11E', U'\U0010FFFF'}) {
        std::string text;
        append_utf8(text, c);
        const DecodedChar d = decode_utf8_at(text, 0);
        EXPECT_EQ(d.code_point, c);
        EXPECT_EQ(d.length, text.size());
    }
}

}  // namespace
}  // namespace mrv
