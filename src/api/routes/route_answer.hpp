#pragma once
// The answer of POST /api/route: the route's identity and setting, its summary, every point
// with the boat's state, the via points as passed, the isochrones drawn, the search's counters
// and what a night rule cost. Also the JSON of one live isochrone and the thinning they share.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/routes/route_marks.hpp"
#include "api/routes/route_request.hpp"
#include "api/weather/chosen_wind.hpp"
#include "boat/boat.hpp"
#include "gates/zone_set.hpp"
#include "land/land_index.hpp"
#include "search/live_progress.hpp"
#include "search/search_result.hpp"
#include "search/search_start.hpp"

namespace mrv::api {

struct RouteAnswerContext {
    Position destination;
    std::optional<std::string> race;
    std::optional<std::string> land;  // the land index's description when land was used
    std::string id;
    std::string game_rules;
    std::vector<Position> via_positions;
    std::vector<ViaRecord> via_records;
    IsochroneChoice isochrones = IsochroneChoice::hourly;
    double radius = 0.1;
    double destination_radius = 0;  // 0 when a finish line ends the route
    std::optional<search::NightRule> night;
    std::optional<search::SearchResult> comparison;
    double substep = 0;  // minutes
    boat::BoatPtr boat;
    const ChosenWind* wind = nullptr;
    boat::Options options = 0;
    bool no_stamina = false;
    bool dest_on_land = false;
};

// round(x × 10^d) / 10^d, half away from zero.
double rounded(double x, int decimals);

// "tack", "gybe", "sailChange" for the maneuver bits set, in that order.
nlohmann::ordered_json maneuver_names(std::uint8_t bits);

nlohmann::ordered_json route_response(const search::SearchResult& result, const RouteAnswerContext& context,
                                      const land::LandIndex* land, const gates::ZoneSet* zones);

// {t, hours since `origin`, lines thinned and rounded}.
nlohmann::ordered_json isochrone_json(const search::IsochroneLines& isochrone, double origin);

// Every line thinned at 0.02° with its coordinates rounded to 4 decimals.
std::vector<geometry::LonLatLine> thin_lines(const std::vector<geometry::LonLatLine>& lines);

}  // namespace mrv::api
