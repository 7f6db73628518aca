// The texts the menu's problem report is made of: the percent-encoding and the mail link.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_identity.hpp"
#include "app/menu_actions.hpp"
#include "app/percent_encoding.hpp"

namespace mrv::app::test {
namespace {

// Compares the percent-encoder's output, and the report text and mail link of the problem report,
// with texts written out in full, so that a single wrongly encoded byte fails the test.
TEST(PercentEncode, KeepsTheUnreservedCharactersAndEncodesEveryOtherByte) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // The last row gives its length, 2, because a string built from the pointer alone would stop
    // at the NUL and be empty.
    const std::vector<Case> cases{
        {"", ""},
        {"AZaz09", "AZaz09"},
        {"-._~", "-._~"},
        {" ", "%20"},
        {"\n", "%0A"},
        {"\xc3\xa9", "%C3%A9"},
        {"a,b:c?&=/+%", "a%2Cb%3Ac%3F%26%3D%2F%2B%25"},
        {std::string("\0\xff", 2), "%00%FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(percent_encode(c.text), c.encoded);
    }
}

TEST(ProblemMail, NamesTheProgramAndSaysWhetherTheLogIsOnTheClipboard) {
    // The version goes in unencoded, which fits an encoded link only while it is made of
    // unreserved characters, such as digits and dots.
    const std::string who = "Marovane%20" + app_version() + "%20on%20linux%20x86_64";
    EXPECT_EQ(who_text(), "Marovane " + app_version() + " on linux x86_64");
    const std::string start = "mailto:support@marovane.example?subject=A%20problem%20with%20" + who +
                              "&body=What%20happened%2C%20and%20what%20you%20expected%3A%0A%0A%0A%0A" + who;
    EXPECT_EQ(problem_mail_link(std::nullopt), start + ".%0A");
    EXPECT_EQ(
        problem_mail_link(3000),
        start + ".%20The%20log%27s%20last%203000%20lines%20are%20on%20the%20clipboard%3A%20paste%20them%20here.%0A");
}

}  // namespace
}  // namespace mrv::app::test
