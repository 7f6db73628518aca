#pragma once
// The page's calls to the shell about settings and the running program: GET and PUT
// /api/settings, GET /api/app, and moving, maximising or restoring the window.
#include <memory>

#include "app/app_state.hpp"
#include "http/router.hpp"

namespace mrv::app {

http::Router settings_router(std::shared_ptr<AppState> app);

}  // namespace mrv::app
