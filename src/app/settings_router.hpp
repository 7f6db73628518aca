#pragma once
// The page's calls to the shell about settings and the running program: GET and PUT
// /api/settings, GET /api/app, and moving, maximising or restoring the window.
#include <memory>

#include "app/app_state.hpp"
#include "http/router.hpp"

namespace mrv::app {

http::Router settings_router(std::shared_ptr<AppState> app);

// Whether a saved change takes effect only at the next start: a key read only at start differs.
bool needs_restart(const Settings& started, const Settings& saved);

}  // namespace mrv::app
