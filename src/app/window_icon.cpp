/*
 * Makes a span from two external symbols, its length being the distance from the first to the end
 * mark.
 */
#include "app/window_icon.hpp"

extern "C" {
extern const unsigned char mrv_window_icon_rgba[];
extern const unsigned char mrv_window_icon_rgba_end[];
}

namespace mrv::app {

std::span<const unsigned char> window_icon_rgba() {
    return {mrv_window_icon_rgba, static_cast<std::size_t>(mrv_window_icon_rgba_end - mrv_window_icon_rgba)};
}

}  // namespace mrv::app
