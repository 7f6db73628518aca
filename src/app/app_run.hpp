#pragma once
// The program's run: the runtime, the set-up, then the main loop until the window closes, or SIGINT or SIGTERM.
namespace mrv::app {

// The process's exit status: 0 after a stop signal, 1 when the start failed.
int app_run();

}  // namespace mrv::app
