/*
 * Checks that thinning drops points too close to the last one kept.
 */
#include "geometry/line_thinning.hpp"

#include <gtest/gtest.h>

namespace mrv::geometry {
namespace {

TEST(Thinning, Lines) {
    using L = LonLatLine;
    // The end lies only about 0.018 from the start, under the 0.02 limit, yet two points remain.
    EXPECT_EQ(thin_line(L{{0, 0}, {0.01, 0}, {0.015, 0.01}}, 0.02).size(), 2u);
    const L kept = thin_line(L{{0, 0}, {0.01, 0}, {0.025, 0}, {0.03, 0}, {0.05, 0.001}}, 0.02);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1].lon, 0.025);
    EXPECT_EQ(kept[2].lon, 0.05);
    EXPECT_EQ(thin_line(L{{0, 0}}, 0.02).size(), 1u);
}

}  // namespace
}  // namespace mrv::geometry
