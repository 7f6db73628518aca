#pragma once
// A finished route kept for later questions: its fronts on whole hours and at gate crossings,
// narrowed, with what the questions need to sail it again; the six most recently used are held.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "api/route_store.hpp"
#include "boat/boat.hpp"
#include "boat/options.hpp"
#include "fetch/cycle.hpp"
#include "gates/search_mark.hpp"
#include "http/api_error.hpp"
#include "search/search_node.hpp"
#include "search/search_result.hpp"

namespace mrv::api {

inline constexpr std::size_t kHeldRoutes = 6;

struct HeldState {
    float lat = 0;
    float lon = 0;
    std::int32_t parent = -1;  // in the previous held front; -1 in the first
    float heading = 0;
    float twa = 0;
    float speed = 0;
    float twd = 0;
    float tws = 0;
    float stamina = 0;
    float penalty = 0;
    float left = 0;  // NM along the course still to sail; NaN without marks
    float away = 0;  // NM from the start when within 45° of the leg's line, else NaN
    std::uint8_t sail = 0;
    std::uint8_t tack = 0;
    std::uint8_t fresh = 1;  // on ground no front reached an hour or more before
};

struct HeldIsochrone {
    std::vector<HeldState> states;
    double time = 0;  // seconds since 1970
    bool gate = false;  // held for a gate crossing, not for the whole hour
};

struct HeldFronts {
    std::vector<HeldIsochrone> isochrones;
    double start_lat = 0;
    double start_lon = 0;
};

// The blend a GFS route was sailed on, kept by its runs' cycles.
struct HeldWind {
    std::vector<fetch::Cycle> cycles;
    std::chrono::seconds delay{};
    std::uint32_t step = 3;
};

struct HeldRoute {
    std::string id;
    std::vector<HeldIsochrone> isochrones;
    double start_lat = 0;
    double start_lon = 0;
    search::SearchResult route;  // its isochrones left empty
    std::optional<gates::GateGroup> finish_line;
    std::optional<HeldWind> game_wind;
    search::FrontPoint start;  // with the sail of the route's first point
    boat::BoatPtr boat;
    std::string model;
    double destination_lat = 0;
    double destination_lon = 0;
    double destination_radius = 0;
    std::uint32_t flags = 0;
    fetch::Cycle cycle{};
    boat::Options options = 0;
};

// The cell of about 2 NM that a position falls in, for the first-reach table.
struct Cell {
    std::int32_t row = 0;
    std::int32_t column = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};
Cell cell_of(double lat, double lon);

// The fronts held for the questions, from the search's result and the route's marks.
HeldFronts build_held_route(const search::SearchResult& result, std::span<const gates::SearchMark> marks);

// 16 lower-case hexadecimal digits from the clock's nanoseconds and a process-wide sequence.
std::string make_route_id(std::uint64_t nanoseconds);
std::string new_route_id();

// Puts the route at the front of the held routes and drops those beyond the sixth.
void keep_route(RouteStore& routes, std::shared_ptr<const HeldRoute> route);

// The held route of this id, moved to the front; 404 when it is not held.
http::ApiResult<std::shared_ptr<const HeldRoute>> held_route(RouteStore& routes, std::string_view id);

}  // namespace mrv::api
