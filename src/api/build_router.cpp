#include "api/build_router.hpp"

#include <utility>

#include "api/health.hpp"

namespace mrv::api {

Result<Router> build_router(std::shared_ptr<ApiState> state, const std::optional<std::filesystem::path>& web_dir) {
    Router router;
    add_health_route(router, [state] { return land_description(*state); });
    (void)web_dir;
    return router;
}

}  // namespace mrv::api
