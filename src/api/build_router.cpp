/*
 * Assembles the router in one pass: it takes shared pointers to parts of the state, hands each
 * group of endpoints the parts it needs, and adds the page files last if there is a folder for
 * them. Handlers keep their pointers, so the state lives as long as a router that uses it. Only
 * the page step can fail, and then the routes added so far are dropped with the router.
 */
#include "api/build_router.hpp"

#include <utility>

#include "api/boats/boat_routes.hpp"
#include "api/files/lab_routes.hpp"
#include "api/files/page_service.hpp"
#include "api/files/race_routes.hpp"
#include "api/files/tile_files.hpp"
#include "api/files/tile_relay.hpp"
#include "api/game/game_routes.hpp"
#include "api/health.hpp"
#include "api/routes/route_endpoint.hpp"
#include "api/routes/route_questions.hpp"
#include "api/routes/sail_routes.hpp"
#include "api/weather/downloads_endpoint.hpp"
#include "api/weather/fetch_route.hpp"
#include "api/weather/grid_endpoint.hpp"
#include "api/weather/point_routes.hpp"
#include "api/weather/run_routes.hpp"

namespace mrv::api {

Result<http::Router> build_router(std::shared_ptr<ApiState> state,
                                  const std::optional<std::filesystem::path>& web_dir) {
    // Each endpoint gets the stores it uses, each sharing the state's ownership.
    const auto feed = feed_of(state);
    // The type is spelled out to make the rules const, so endpoints can read them but not change
    // them through this pointer.
    const std::shared_ptr<const boat::Rules> rules = share(state, &ApiState::rules);
    const auto others = share(state, &ApiState::others);
    const auto routes = share(state, &ApiState::routes);
    const auto fields = share(state, &ApiState::fields);
    const auto game = share(state, &ApiState::game);

    http::Router router;
    router.game_origins(game->origins);
    // Both lambdas hold the feed and ask it when they are called, so health can report land that
    // arrived after the router was built.
    add_health_route(
        router, [feed] { return feed::land_description(*feed); }, [feed] { return feed::land_from(*feed); });
    add_run_routes(router, feed, others);
    add_fetch_route(router, feed);
    add_downloads_route(router, feed);
    add_grid_route(router, feed, others, fields, state->start);
    add_point_routes(router, feed, others, fields, game, state->start);
    add_tile_files(router, feed->data_dir);
    add_tile_relay(router, feed);
    add_game_routes(router, game, feed, rules);
    add_route_routes(router, {.feed = feed, .rules = rules, .others = others, .routes = routes, .game = game});
    add_route_questions(router, feed, others, routes);
    add_race_routes(router, feed, rules);
    add_sail_routes(router, feed, rules, others, routes);
    add_lab_routes(router, state->lab_dir);
    add_boat_routes(router, rules);
    if (web_dir) {
        auto page = page_service(*web_dir);
        // A bad page folder fails the whole build instead of leaving a server that answers the API
        // alone.
        if (!page) return fail(std::move(page.error()));
        router.fallback(std::move(*page));
    }
    return router;
}

}  // namespace mrv::api
