#pragma once
// The built-in window icon: the program's boat as 32 × 32 RGBA pixels, rows from the top, made at
// build from the same drawing as the installed icons.
#include <cstddef>
#include <span>

namespace mrv::app {

inline constexpr int kWindowIconSide = 32;
inline constexpr std::size_t kWindowIconBytes = 4096;

std::span<const unsigned char> window_icon_rgba();

}  // namespace mrv::app
