#pragma once
// The main window on GTK 3 and WebKitGTK: a window titled "Marovane" holding a web view on the
// API's own page. Only this file and its source know GTK.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/main_window.hpp"
#include "base/error.hpp"

namespace mrv::app {

struct WindowOptions {
    std::uint16_t port = 0;  // the API's port; the page is http://127.0.0.1:PORT/
    std::filesystem::path website_data;  // local storage, IndexedDB and the cache live here
    std::function<void()> closed;  // called on the main thread once the window is gone
};

// Whether a display is named: DISPLAY or WAYLAND_DISPLAY set and not empty.
bool has_display();

// Initialises GTK and opens the window; on the thread that runs GLib's main context only.
Result<std::shared_ptr<MainWindow>> open_main_window(const WindowOptions& options);

}  // namespace mrv::app
