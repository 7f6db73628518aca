#include "app/window/main_context.hpp"

#include <memory>

#include <glib.h>

namespace mrv::app {
namespace {

using Call = std::move_only_function<void()>;

gboolean run_once(gpointer data) {
    (*static_cast<Call*>(data))();
    return G_SOURCE_REMOVE;
}

void drop(gpointer data) { delete static_cast<Call*>(data); }

}  // namespace

void run_on_main_context(std::move_only_function<void()> call) {
    // An idle source of the default context, as the main loop runs it; the owner of the context
    // runs it in order with the window's own events.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, new Call(std::move(call)), drop);
}

}  // namespace mrv::app
