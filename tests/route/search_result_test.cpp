/*
 * Pins the number and text of each end reason listed here.
 */
#include "search/search_result.hpp"

#include <gtest/gtest.h>

namespace mrv::route {
namespace {

TEST(SearchResult, EndReasonTexts) {
    const std::pair<EndReason, std::string_view> cases[] = {
        {EndReason::Arrived, "arrived"},     {EndReason::LengthReached, "lengthReached"},
        {EndReason::WindEnded, "windEnded"}, {EndReason::NoRoute, "noRoute"},
        {EndReason::Stopped, "stopped"},
    };
    // The cases stand in number order, from 0 for Arrived to 4 for Stopped, so reordering the enum
    // fails here.
    std::uint8_t code = 0;
    for (const auto& [reason, text] : cases) {
        EXPECT_EQ(static_cast<std::uint8_t>(reason), code++);
        EXPECT_EQ(end_reason_text(reason), text);
    }
}

}  // namespace
}  // namespace mrv::route
