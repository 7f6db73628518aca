#include "app/app_run.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <glib-unix.h>
#include <glib.h>

#include "app/app_setup.hpp"
#include "app/runtime.hpp"
#include "app/window/gtk_main_window.hpp"
#include "app/window/start_failure_dialog.hpp"
#include "base/allocator.hpp"
#include "base/log.hpp"

namespace mrv::app {
namespace {

gboolean quit_on_signal(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

}  // namespace

int app_run(std::function<void(const std::shared_ptr<AppState>&)> started) {
    // Before any thread starts (see base/allocator.hpp).
    tune_allocator();
    // The main thread runs GLib's loop, which the window shares; without a display no GTK is set
    // up and the loop waits for a stop signal. Closing the window ends the loop too.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGINT, quit_on_signal, loop);
    g_unix_signal_add(SIGTERM, quit_on_signal, loop);

    // Events before the log is set up go nowhere; a failure then reaches standard error only.
    set_log_sinks({});
    // Lives until the process ends: its workers and the server's are never unwound.
    Runtime runtime;
    auto running = app_setup(runtime, [loop] { g_main_loop_quit(loop); });
    if (!running) {
        const std::string text = report_start_failure(running.error());
        spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
        // A person at a display sees it too; without one, standard error is the report.
        if (has_display()) show_start_failure(text);
        std::_Exit(1);
    }
    if (started) started(running->app);
    g_main_loop_run(loop);
    // Nothing is saved at the end (the settings are written when they change): the process ends
    // without unwinding its threads, and its end closes the server's socket.
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
    std::_Exit(0);
}

}  // namespace mrv::app
