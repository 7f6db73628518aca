#pragma once
// The heavy half of a route request, run on the blocking pool: the boat's tables, the search,
// the search again without the night rule when the request compares, and the held fronts.
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "api/routes/held_route.hpp"
#include "base/error.hpp"
#include "boat/boat.hpp"
#include "search/live_progress.hpp"
#include "search/search_result.hpp"
#include "search/search_settings.hpp"
#include "search/search_start.hpp"
#include "wind/wind_source.hpp"

namespace mrv::api {

struct RouteJob {
    search::SearchSettings settings;
    wind::WindSource wind;
    std::vector<gates::SearchMark> marks;
    search::SearchStart input;  // start, destination, limit, land, zones, night, gates beside the route
    bool compare = false;  // also route without the night rule
    boat::BoatPtr boat;
    boat::Options options = 0;
    std::uint32_t flags = 0;
    std::stop_source stop;
    std::shared_ptr<search::LiveProgress> progress;  // null without a live name
};

struct RouteRun {
    search::SearchResult result;
    std::optional<search::SearchResult> comparison;  // none when not asked for, or stopped
    std::optional<search::NightRule> night;
    boat::BoatPtr boat;
    HeldFronts held;
};

// The run; an error only for an input the search cannot take.
Result<RouteRun> route_blocking(RouteJob job);

}  // namespace mrv::api
