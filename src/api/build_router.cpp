#include "api/build_router.hpp"

#include <utility>

#include "api/boat_routes.hpp"
#include "api/downloads_endpoint.hpp"
#include "api/fetch_route.hpp"
#include "api/game_routes.hpp"
#include "api/grid_endpoint.hpp"
#include "api/health.hpp"
#include "api/lab_routes.hpp"
#include "api/page_service.hpp"
#include "api/point_routes.hpp"
#include "api/race_routes.hpp"
#include "api/route_endpoint.hpp"
#include "api/route_questions.hpp"
#include "api/run_routes.hpp"
#include "api/sail_routes.hpp"
#include "api/tile_files.hpp"
#include "api/tile_relay.hpp"

namespace mrv::api {

Result<http::Router> build_router(std::shared_ptr<ApiState> state,
                                  const std::optional<std::filesystem::path>& web_dir) {
    http::Router router;
    router.game_origins(state->game_origins);
    add_health_route(
        router, [state] { return feed::land_description(state->feed); },
        [state] { return feed::land_from(state->feed); });
    add_run_routes(router, state);
    add_fetch_route(router, state);
    add_downloads_route(router, state);
    add_grid_route(router, state);
    add_point_routes(router, state);
    add_tile_files(router, state->feed.data_dir);
    add_tile_relay(router, state);
    add_game_routes(router, state);
    add_route_routes(router, state);
    add_route_questions(router, state);
    add_race_routes(router, state);
    add_sail_routes(router, state);
    add_lab_routes(router, state->lab_dir);
    // The rules live as long as the state: the routes share its ownership.
    add_boat_routes(router, std::shared_ptr<const boat::Rules>(state, &state->rules));
    if (web_dir) {
        auto page = page_service(*web_dir);
        if (!page) return fail(std::move(page.error()));
        router.fallback(std::move(*page));
    }
    return router;
}

}  // namespace mrv::api
