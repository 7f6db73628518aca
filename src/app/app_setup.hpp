#pragma once
// The program's set-up: folders, log, settings, data folder, the packaged page and rules, the
// API's state, its port, the background tasks and the server, in that order. Every step
// succeeds or ends the start.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "api/api_state.hpp"
#include "app/app_state.hpp"
#include "app/runtime.hpp"
#include "app/settings.hpp"
#include "base/error.hpp"
#include "http/server.hpp"

namespace mrv::app {

struct Running {
    std::shared_ptr<AppState> app;
    std::unique_ptr<http::Server> server;
};

// With a display the main window opens last; `window_closed` runs when the user closes it.
Result<Running> app_setup(Runtime& runtime, std::function<void()> window_closed);

// The start-up failure report: logged (once logging has started) and written to standard
// error as "Marovane cannot start: " and the error's whole chain; gives that text.
std::string report_start_failure(const Error& error);

}  // namespace mrv::app
