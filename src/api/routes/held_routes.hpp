#pragma once
// The routes kept after they are answered, newest first.
#include <deque>
#include <memory>

namespace mrv::api {

struct HeldRoute;

using HeldRoutes = std::deque<std::shared_ptr<const HeldRoute>>;

}  // namespace mrv::api
