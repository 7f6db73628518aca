#include "base/ascii_case.hpp"

#include <gtest/gtest.h>

namespace mrv {
namespace {

TEST(AsciiCase, FoldsAsciiLettersOnly) {
    EXPECT_EQ(ascii_lower("ICON-EU Ä"), "icon-eu Ä");
    EXPECT_EQ(ascii_lower("@[`{"), "@[`{");  // the neighbours of the letters stay
    EXPECT_TRUE(ascii_iequals("ECMWF-IFS", "ecmwf-ifs"));
    EXPECT_FALSE(ascii_iequals("gfs", "gfs "));
    EXPECT_FALSE(ascii_iequals("Ä", "ä"));
}

}  // namespace
}  // namespace mrv
