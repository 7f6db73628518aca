#pragma once
// The menu's "check for updates", apart so that the update service plugs in here alone.
#include "app/app_state.hpp"

namespace mrv::app {

// Starts an update check asked by the user, without waiting for it.
void check_updates_from_menu(AppState& app);

}  // namespace mrv::app
