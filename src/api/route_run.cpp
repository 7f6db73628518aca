/*
 * Runs one route job to its end on the calling thread: the search, an optional second search
 * without the night setting, then the fronts held for later questions. Both searches share the
 * boat setup, wind, marks and stop token.
 */
#include "api/route_run.hpp"

#include <utility>

#include "search/boat_setup.hpp"
#include "search/search_input.hpp"

namespace mrv::api {

Result<RouteRun> route_blocking(RouteJob job) {
    // The tables first: from the boat's caches, built there on a miss.
    const route::BoatSetup boat =
        route::BoatSetup::make(job.boat, job.options, route::BoatFlags::from_request(job.flags), true);
    const route::SearchControl control{.stop = job.stop.get_token(), .progress = job.progress};
    auto first = route::checked_route(boat, job.wind, job.input, job.marks, job.settings, control);
    if (!first) return fail(std::move(first.error()));

    RouteRun run;
    // A first search that was stopped gets no comparison, but its result is still returned.
    if (job.compare && first->reason != route::EndReason::Stopped) {
        if (job.progress) job.progress->set_stage("night");
        // Without the progress record, so that the first search's isochrones stay published.
        route::SearchStart without_night = job.input;
        without_night.night.reset();
        auto second = route::checked_route(boat, job.wind, without_night, job.marks, job.settings,
                                           {.stop = job.stop.get_token(), .progress = nullptr});
        // A comparison that fails or is stopped is left out without failing the route.
        if (second && second->reason != route::EndReason::Stopped) run.comparison = std::move(*second);
    }
    // Must come before the move below, because it reads the isochrones of `first`.
    run.held = build_held_route(*first, job.marks);
    run.result = std::move(*first);
    run.night = std::move(job.input.night);
    run.boat = std::move(job.boat);
    return run;
}

}  // namespace mrv::api
