// The built-in window icon: 32 × 32 opaque RGBA pixels of a white boat with green edges on a
// near-black square.
#include <cstddef>

#include <gtest/gtest.h>

#include "app/window_icon.hpp"

namespace mrv::app {
namespace {

TEST(WindowIcon, OpaqueBoatOnNearBlack) {
    const auto pixels = window_icon_rgba();
    ASSERT_EQ(pixels.size(), kWindowIconBytes);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWindowIconSide * kWindowIconSide * 4));
    std::size_t white = 0;
    std::size_t green = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const int r = pixels[i];
        const int g = pixels[i + 1];
        const int b = pixels[i + 2];
        EXPECT_EQ(pixels[i + 3], 255) << "pixel " << i / 4;
        if (r > 230 && g > 230 && b > 230) ++white;
        if (g > r + 60 && g > b + 40) ++green;
    }
    // The corner is the background; the sails and hull are white, their edges green.
    EXPECT_LT(pixels[0] + pixels[1] + pixels[2], 3 * 32);
    EXPECT_GT(white, 100u);
    EXPECT_GT(green, 30u);
}

}  // namespace
}  // namespace mrv::app
