/*
 * Wraps the built-in pixels in a pixbuf without copying them, so they must stay in place for as
 * long as the icon is used.
 */
#include "app/window/default_icon.hpp"

#include "app/window_icon.hpp"

namespace mrv::app {

GdkPixbuf* default_icon() {
    const auto pixels = window_icon_rgba();
    GBytes* bytes = g_bytes_new_static(pixels.data(), pixels.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSide, kWindowIconSide,
                                                kWindowIconSide * 4);
    g_bytes_unref(bytes);
    return icon;
}

}  // namespace mrv::app
