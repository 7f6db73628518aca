#pragma once
// The main window as the rest of the program sees it: plain operations, each run on the thread
// that owns the window (GLib's main context), never on the runtime's threads. Nothing here names
// GTK or the web view.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/error.hpp"

namespace mrv::app {

class MainWindow {
public:
    virtual ~MainWindow() = default;

    // Queues a call on the window's thread and returns at once; the call gets the window.
    virtual void post(std::move_only_function<void(MainWindow&)> call) = 0;

    // The calls below run on the window's thread only.
    virtual bool is_maximised() = 0;
    virtual Result<void> maximise() = 0;
    virtual Result<void> restore() = 0;
    // Moves the window with the pointer, as a drag of its title bar would.
    virtual Result<void> begin_drag() = 0;
    // Whether the window has the keyboard focus.
    virtual bool is_active() = 0;
    // Asks for the user's attention (the window manager's urgency hint), or withdraws the request.
    virtual Result<void> set_urgent(bool urgent) = 0;
    // Hands the script to the web view; `done` gets the script's value as text, or the web view's
    // error when it does not take it.
    virtual void evaluate(const std::string& script, std::move_only_function<void(Result<std::string>)> done) = 0;

    // Safe from any thread: the state the window last reported.
    [[nodiscard]] virtual bool is_fullscreen() const = 0;
};

// Where the program keeps its window: empty while headless, and until the window is open.
class WindowSlot {
public:
    [[nodiscard]] std::shared_ptr<MainWindow> get() const { return window_.load(); }
    void set(std::shared_ptr<MainWindow> window) { window_.store(std::move(window)); }

private:
    std::atomic<std::shared_ptr<MainWindow>> window_;
};

}  // namespace mrv::app
