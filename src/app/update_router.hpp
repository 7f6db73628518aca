#pragma once
// The page's update calls: GET /api/app/update, POST /api/app/update/check and
// POST /api/app/update/install.
#include <memory>

#include "app/updates.hpp"
#include "http/router.hpp"

namespace mrv::app {

http::Router update_router(const std::shared_ptr<Updates>& updates);

}  // namespace mrv::app
