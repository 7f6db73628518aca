#pragma once
// The page's update calls: GET /api/app/update, POST /api/app/update/check and
// POST /api/app/update/install.
#include <memory>

#include "api/router.hpp"
#include "app/updates.hpp"

namespace mrv::app {

api::Router update_router(const std::shared_ptr<Updates>& updates);

}  // namespace mrv::app
