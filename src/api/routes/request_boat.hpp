#pragma once
// What the route, sail and projection requests share: the boat they name with its options,
// sail, tack and stamina, and the area of a regional model that their points must lie in.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "boat/boat.hpp"
#include "boat/options.hpp"
#include "boat/rules.hpp"
#include "fetch/model.hpp"
#include "http/api_error.hpp"
#include "search/search_node.hpp"

namespace mrv::land {
class LandIndex;
}

namespace mrv::api {

inline constexpr std::uint8_t kTackPort = 0;
inline constexpr std::uint8_t kTackStarboard = 1;
inline constexpr std::uint8_t kTackFree = 2;

struct RequestBoat {
    double stamina = 100;  // percent
    boat::BoatPtr boat;
    boat::Options options = 0;
    std::uint8_t sail = 0;  // 1 to 7; 0: left to the search
    std::uint8_t tack = kTackFree;
    bool no_stamina = false;
};

struct RequestBoatParams {
    std::string_view boat;
    std::string_view options;
    std::optional<std::string_view> sail;
    std::optional<std::string_view> tack;
    std::optional<double> stamina;
    bool no_stamina = false;
};

// The boat (404 when the rules lack it), then the options, the sail and whether the options
// allow it, the tack and the stamina, in that order (400 for each).
http::ApiResult<RequestBoat> request_boat(const boat::Rules& rules, const RequestBoatParams& params);

// The boat's state where and when it starts: no penalty running, its stamina within 0..100, a
// sail left to the search as sail 1 and a free tack as starboard until the search chooses.
search::FrontPoint boat_start(const RequestBoat& boat, double time, double lat, double lon);

struct NamedPoint {
    std::string_view name;  // "start", "destination", "waypoint"
    double lat = 0;
    double lon = 0;
};

// Nothing when the latitude is within ±85° and the longitude finite; else 400 naming the point
// ("from", "to", "via").
std::optional<http::ApiError> bad_position(std::string_view which, double lat, double lon);

// Nothing when there is no land index or the boat's position is at sea; else 400 naming the
// position and the index.
std::optional<http::ApiError> start_on_land(const land::LandIndex* land, double lat, double lon);

// Nothing when the model is global or every point lies in its box; else 400 naming the first
// point outside.
std::optional<http::ApiError> check_coverage(const fetch::Model& model, std::span<const NamedPoint> points);

}  // namespace mrv::api
