#pragma once
// The program's set-up: folders, log, settings, data folder, the packaged page and rules, the
// API's state, its port, the background tasks and the server, in that order. Every step
// succeeds or ends the start.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "api/api_state.hpp"
#include "api/server.hpp"
#include "app/runtime.hpp"
#include "app/settings.hpp"
#include "base/error.hpp"

namespace mrv::app {

// What the running program holds.
struct AppState {
    Settings started;  // the settings as loaded at start
    std::filesystem::path settings_path;
    std::filesystem::path data_dir;
    std::filesystem::path log_dir;
    std::shared_ptr<api::ApiState> api;
    std::uint16_t port = 0;  // the port bound; the wanted one is `started.port`
};

struct Running {
    std::shared_ptr<AppState> app;
    std::unique_ptr<api::Server> server;
};

Result<Running> app_setup(Runtime& runtime);

// The start-up failure report: logged (once logging has started) and written to standard
// error as "Marovane cannot start: " and the error's whole chain.
void report_start_failure(const Error& error);

}  // namespace mrv::app
