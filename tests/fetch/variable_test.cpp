/*
 * Checks the fixed table of variables and the ways to look into it: by key, by GRIB name with
 * level, and by a list of keys cut down to the display fields.
 */
#include "fetch/variable.hpp"

#include <gtest/gtest.h>

namespace mrv::fetch {
namespace {

// The order is part of the contract, since other tests pick variables by position, such as
// kVariables[2] for prmsl.
TEST(Variables, TenInTheirOrder) {
    std::vector<std::string_view> keys;
    for (const Variable& v : kVariables) keys.push_back(v.key);
    EXPECT_EQ(keys, (std::vector<std::string_view>{"ugrd10", "vgrd10", "prmsl", "gust", "tmp2", "tcdc", "prate",
                                                   "csnow", "apcp", "asnow"}));
    EXPECT_EQ(kVariables[4], (Variable{"tmp2", "TMP", "2 m above ground", "TMP_2m"}));
    EXPECT_EQ(kVariables[5], (Variable{"tcdc", "TCDC", "entire atmosphere", "TCDC_atm"}));
}

struct KeyCase {
    std::string text;
    const char* want;  // null: none
};

class VariableByKey : public testing::TestWithParam<KeyCase> {};

// Case is folded, but spaces are not trimmed and a prefix such as "ugrd" is no match. The entry
// found carries the table's lower-case key, not the caller's spelling.
TEST_P(VariableByKey, IgnoresAsciiCaseOnly) {
    const auto v = variable_by_key(GetParam().text);
    if (!GetParam().want) {
        EXPECT_FALSE(v);
    } else {
        ASSERT_TRUE(v);
        EXPECT_EQ(v->key, GetParam().want);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, VariableByKey,
                         testing::Values(KeyCase{"UGRD10", "ugrd10"}, KeyCase{"Prmsl", "prmsl"},
                                         KeyCase{"asnow", "asnow"}, KeyCase{" ugrd10", nullptr},
                                         KeyCase{"ugrd10 ", nullptr}, KeyCase{"ugrd", nullptr}, KeyCase{"", nullptr}));

struct GribCase {
    std::string name, level;
    const char* want;  // null: none
};

class VariableByGrib : public testing::TestWithParam<GribCase> {};

// Name and level only match together, so TMP at the surface finds nothing although TMP at 2 m
// does. Unlike the keys, GRIB names are case-sensitive.
TEST_P(VariableByGrib, MatchesNameAndLevelExactly) {
    const auto v = variable_by_grib(GetParam().name, GetParam().level);
    if (!GetParam().want) {
        EXPECT_FALSE(v);
    } else {
        ASSERT_TRUE(v);
        EXPECT_EQ(v->key, GetParam().want);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VariableByGrib,
    testing::Values(GribCase{"UGRD", "10 m above ground", "ugrd10"}, GribCase{"VGRD", "10 m above ground", "vgrd10"},
                    GribCase{"PRMSL", "mean sea level", "prmsl"}, GribCase{"GUST", "surface", "gust"},
                    GribCase{"TMP", "2 m above ground", "tmp2"}, GribCase{"TCDC", "entire atmosphere", "tcdc"},
                    GribCase{"PRATE", "surface", "prate"}, GribCase{"CSNOW", "surface", "csnow"},
                    GribCase{"APCP", "surface", "apcp"}, GribCase{"ASNOW", "surface", "asnow"},
                    GribCase{"ugrd", "10 m above ground", nullptr}, GribCase{"UGRD", "surface", nullptr},
                    GribCase{"UGRD", "10 m above ground ", nullptr}, GribCase{"TMP", "surface", nullptr}));

// Two filters act here. The unknown key "nothing" falls out, and so do gust, ugrd10 and prmsl,
// which are known but not display fields. The rest keep the caller's order: asnow comes before
// tcdc, the reverse of the table.
TEST(DisplayVariables, KeepOnlyDisplayFieldsInOrder) {
    const std::vector<std::string> keys{"gust", "ASNOW", "ugrd10", "nothing", "tcdc", "prmsl", "prate", "tmp2"};
    const auto kept = keep_display_variables(known_variables(std::span<const std::string>(keys)));
    std::vector<std::string_view> got;
    for (const Variable& v : kept) got.push_back(v.key);
    EXPECT_EQ(got, (std::vector<std::string_view>{"asnow", "tcdc", "prate", "tmp2"}));
}

}  // namespace
}  // namespace mrv::fetch
