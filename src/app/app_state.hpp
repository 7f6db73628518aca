#pragma once
// What the running program holds, shared by its endpoints.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/api_state.hpp"
#include "app/main_window.hpp"
#include "app/settings.hpp"
#include "app/updates.hpp"
#include "base/named_lock.hpp"

namespace mrv::app {

struct AppState {
    Settings started;  // the settings as loaded at start; never changed
    std::filesystem::path settings_path;
    std::filesystem::path data_dir;
    std::filesystem::path log_dir;
    std::shared_ptr<api::ApiState> api;
    std::uint16_t port = 0;  // the port bound; the wanted one is `started.port`
    // What the start could not do as the settings asked, for the page to show: a settings file it
    // could not rewrite, a data folder it could not use.
    std::vector<std::string> warnings;

    // The saved settings: a copy of `started` at first, then each accepted change. The file
    // always holds them.
    NamedMutex settings_lock{"settings lock"};
    Settings settings;

    WindowSlot window;
    // The update service: the menu's `check-updates` runs update_check_task on it.
    std::shared_ptr<Updates> updates;
};

}  // namespace mrv::app
