#pragma once
// A route request checked in the game's terms: every check in its fixed order, the first that
// fails giving the answer, and what the checks make of the body for the search.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/routes/request_boat.hpp"
#include "api/routes/route_body.hpp"
#include "api/routes/route_marks.hpp"
#include "boat/race.hpp"
#include "boat/rules.hpp"
#include "feed/feed_state.hpp"
#include "gates/zone_set.hpp"
#include "http/api_error.hpp"
#include "search/search_settings.hpp"
#include "search/search_start.hpp"

namespace mrv::api {

inline constexpr std::size_t kMaxVia = 20;
inline constexpr std::size_t kMaxLiveName = 64;

enum class IsochroneChoice : std::uint8_t { hourly, all, none };

// What the checks read besides the body.
struct RouteRequestContext {
    const boat::Rules& rules;
    std::function<std::optional<boat::Race>(std::string_view)> find_race;
    feed::SharedLand land;  // the loaded land index, or null
    Instant now;
};

struct CheckedRoute {
    RequestBoat boat;
    const fetch::Model* model = nullptr;
    RouteMarks marks;
    std::shared_ptr<const gates::ZoneSet> zones;  // null without a race or zones
    std::uint32_t flags = 0;  // as BoatFlags::from_request reads it
    search::SearchSettings settings;
    feed::SharedLand land;  // null: no land
    bool dest_on_land = false;
    double start = 0;  // seconds since 1970
    double end = 0;
    std::optional<search::NightRule> night;
    bool compare = false;
    std::uint32_t wind_step = 3;
    IsochroneChoice isochrones = IsochroneChoice::hourly;
    double radius = 0.1;
};

// The live name's check, made before every other: 1 to 64 letters, digits, "-" or "_".
std::optional<http::ApiError> check_live_name(std::string_view name);

// The checks after the live name, in order: boat, via count, positions, model, coverage,
// radius, viaRadius, race, destAfter, marks, zones, days, gybeRule, isochrones, settings,
// land, time, night, wind step.
http::ApiResult<CheckedRoute> check_route(const RouteBody& body, const RouteRequestContext& context);

// The settings object applied to the search's defaults (400 for a refused value).
http::ApiResult<search::SearchSettings> settings_of(const SettingsBody& body);

}  // namespace mrv::api
