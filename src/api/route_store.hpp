#pragma once
// The routes of the route endpoints: those answered and kept for later questions, and those
// under way by their live name, each beside its lock.
#include "api/routes/held_routes.hpp"
#include "api/routes/routing_map.hpp"
#include "base/named_lock.hpp"

namespace mrv::api {

struct RouteStore {
    NamedMutex routes_lock{"routes lock"};
    HeldRoutes held;  // newest first

    NamedMutex routing_lock{"routing lock"};
    RoutingMap routing;
};

}  // namespace mrv::api
