/*
 * Checks how an error gathers layers of context and prints them joined by colons, and how a result
 * passes through that step: values unchanged, failures with one more layer on top.
 */
#include "base/error.hpp"

#include <gtest/gtest.h>

namespace mrv {
namespace {

TEST(Error, ChainReadsOutermostFirst) {
    Error e = Error("unexpected end of file").context("parsing x.json").context("reading rules");
    EXPECT_EQ(e.chain(), "reading rules: parsing x.json: unexpected end of file");
    EXPECT_EQ(e.message(), "reading rules");
    EXPECT_EQ(e.root().message(), "unexpected end of file");
    EXPECT_EQ(fmt::format("{}", e), e.chain());
}

TEST(Error, WithContextPassesValuesThrough) {
    Result<int> ok = 3;
    EXPECT_EQ(with_context(ok, "ctx").value(), 3);
    // The arguments fill the format string, so the root message is "bad 7".
    Result<int> bad = fail("bad {}", 7);
    EXPECT_EQ(with_context(bad, "ctx").error().chain(), "ctx: bad 7");
}

}  // namespace
}  // namespace mrv
