#pragma once
// The program's run: the runtime, the set-up, then the main loop until the window closes, or SIGINT or SIGTERM.
#include <functional>
#include <memory>

namespace mrv::app {

struct AppState;

// The process's exit status: 0 after a stop signal or the window's closing, 1 when the start
// failed. `started`, when given, gets the running program's state on the main thread once the
// set-up is done (the desktop tests' probe uses it).
int app_run(std::function<void(const std::shared_ptr<AppState>&)> started = {});

}  // namespace mrv::app
