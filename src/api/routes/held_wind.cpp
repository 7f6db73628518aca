/*
 * Finds a held route's wind by trying its sources in a fixed order: the game's blend, the loaded
 * GFS run, then another model's run. The first two are looked up under the read lock on the feed's
 * runs.
 */
#include "api/routes/held_wind.hpp"

#include <fmt/format.h>

#include "api/request_params.hpp"
#include "api/weather/run_cycles.hpp"
#include "api/weather/run_for_request.hpp"
#include "api/weather/state_lookup.hpp"

namespace mrv::api {
namespace {

// Joins the advice to the reason, as in "the route's run, ..., is no longer loaded: route again".
http::ApiError gone(std::string message) { return http::ApiError{std::move(message) + ": route again", 409}; }

}  // namespace

http::ApiResult<wind::WindSource> held_route_wind(feed::FeedState& feed, OthersStore& others, const HeldRoute& route) {
    if (route.game_wind) {
        const HeldWind& game = *route.game_wind;
        // The lambda confines the read lock to the lookup, so the error text is built after it is
        // released.
        Result<wind::WindSource> source = [&] {
            auto lock = feed.runs_lock.read();
            return sail_wind_source(game.cycles, game.delay, game.step, feed.runs);
        }();
        if (!source) return std::unexpected(gone(source.error().chain()));
        return std::move(*source);
    }
    if (route.model == "gfs") {
        wind::SharedRun run;
        {
            auto lock = feed.runs_lock.read();
            run = feed.runs.get(route.cycle);
        }
        if (!run)
            return std::unexpected(
                gone(fmt::format("the route's run, {}, is no longer loaded", fetch::cycle_text(route.cycle))));
        return wind::WindSource::run(std::move(run));
    }
    auto model = model_param(route.model);
    if (!model) return std::unexpected(std::move(model.error()));
    // Its error is passed on unchanged, without the 409 that `gone` gives the other two.
    auto run = load_other_run(run_lookup(feed, others), **model, route.cycle);
    if (!run) return std::unexpected(std::move(run.error()));
    return wind::WindSource::run(std::move(*run));
}

}  // namespace mrv::api
