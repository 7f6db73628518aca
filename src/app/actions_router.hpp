#pragma once
// The page's calls for what only the desktop can do: POST /api/app/menu/{id}, /api/app/open,
// /api/app/save, and POST and DELETE /api/app/alarm.
#include <memory>

#include "app/app_state.hpp"
#include "http/router.hpp"

namespace mrv::app {

http::Router actions_router(const std::shared_ptr<AppState>& app);

}  // namespace mrv::app
