#include "api/routes/route_run.hpp"

#include <utility>

#include "search/boat_setup.hpp"
#include "search/route_search.hpp"
#include "search/search_input.hpp"

namespace mrv::api {

Result<RouteRun> route_blocking(RouteJob job) {
    // The input and settings are checked once: the comparison's search differs only by its night rule.
    if (auto input = search::check_search_input(job.input, job.marks); !input) return fail(std::move(input.error()));
    auto settings = search::sound_settings(job.settings);
    if (!settings) return fail(std::move(settings.error()));
    // The tables first: from the boat's caches, built there on a miss.
    const search::BoatSetup boat =
        search::BoatSetup::make(job.boat, job.options, search::BoatFlags::from_request(job.flags), true);
    const search::SearchControl control{.stop = job.stop.get_token(), .progress = job.progress};
    search::SearchResult first = search::route(boat, job.wind, job.input, job.marks, *settings, control);

    RouteRun run;
    if (job.compare && first.reason != search::EndReason::Stopped) {
        if (job.progress) job.progress->set_stage("night");
        // Without the progress record, so that the first search's isochrones stay published.
        search::SearchStart without_night = job.input;
        without_night.night.reset();
        search::SearchResult second = search::route(boat, job.wind, without_night, job.marks, *settings,
                                                    {.stop = job.stop.get_token(), .progress = nullptr});
        if (second.reason != search::EndReason::Stopped) {
            // The answer reads only its end: its fronts are freed now.
            std::vector<search::Isochrone>().swap(second.isochrones);
            run.comparison = std::move(second);
        }
    }
    run.held = build_held_route(first, job.marks);
    run.result = std::move(first);
    run.night = std::move(job.input.night);
    run.boat = std::move(job.boat);
    return run;
}

}  // namespace mrv::api
