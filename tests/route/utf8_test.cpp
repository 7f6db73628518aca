#include "route/utf8.hpp"

#include <gtest/gtest.h>

namespace mrv::route {
namespace {

TEST(Utf8Error, AcceptsUtf8AndNamesTheFirstBadByte) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"", std::nullopt},
        {"Natural Earth, 1:10m", std::nullopt},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\x8a", std::nullopt},  // é € and a wave
        {"\xf4\x8f\xbf\xbf", std::nullopt},                          // U+10FFFF
        {"a\x80", "invalid UTF-8 at byte 1"},                         // a lone continuation
        {"ab\xc3", "invalid UTF-8 at byte 2"},                        // cut short
        {"\xc0\xaf", "invalid UTF-8 at byte 0"},                      // overlong '/'
        {"\xe0\x80\xaf", "invalid UTF-8 at byte 0"},                  // overlong, three bytes
        {"x\xed\xa0\x80", "invalid UTF-8 at byte 1"},                 // a surrogate
        {"\xf4\x90\x80\x80", "invalid UTF-8 at byte 0"},              // beyond U+10FFFF
        {"\xe2\x82", "invalid UTF-8 at byte 0"},                      // cut short
        {"\xe2\x28\xa1", "invalid UTF-8 at byte 0"},                  // a bad second byte
        {"\xff", "invalid UTF-8 at byte 0"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(utf8_error(text), error) << text;
}

}  // namespace
}  // namespace mrv::route
