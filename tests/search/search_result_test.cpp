/*
 * Pins the text end_reason_text gives for five end reasons, pairing each with its exact spelling,
 * capitals included; the trace names the text whose comparison failed.
 */
#include "search/search_result.hpp"

#include <gtest/gtest.h>

namespace mrv::search {
namespace {

TEST(SearchResult, EndReasonTexts) {
    const std::pair<EndReason, std::string_view> cases[] = {
        {EndReason::Arrived, "arrived"},     {EndReason::LengthReached, "lengthReached"},
        {EndReason::WindEnded, "windEnded"}, {EndReason::NoRoute, "noRoute"},
        {EndReason::Stopped, "stopped"},
    };
    for (const auto& [reason, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(end_reason_text(reason), text);
    }
}

}  // namespace
}  // namespace mrv::search
