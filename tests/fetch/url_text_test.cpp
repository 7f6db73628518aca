#include "fetch/url_text.hpp"

#include <gtest/gtest.h>

namespace mrv::fetch {
namespace {

struct JoinCase {
    std::string base, path, want;
};

class JoinUrl : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinUrl, PutsOneSlashBetween) { EXPECT_EQ(join_url(GetParam().base, GetParam().path), GetParam().want); }

INSTANTIATE_TEST_SUITE_P(
    Texts, JoinUrl,
    testing::Values(JoinCase{"http://127.0.0.1:8090/", "/races/list.json", "http://127.0.0.1:8090/races/list.json"},
                    JoinCase{"http://h//", "//a/b", "http://h/a/b"}, JoinCase{"a", "b", "a/b"}, JoinCase{"", "", "/"},
                    JoinCase{"http://h/x/", "", "http://h/x/"}, JoinCase{"", "/p", "/p"}));

}  // namespace
}  // namespace mrv::fetch
