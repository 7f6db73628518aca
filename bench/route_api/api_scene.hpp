#pragma once
// The route benchmark's scene served by the API: its data directory loaded by the API's state
// (the 0.25° run, Natural Earth's land, the packaged rules), the whole router on loopback, and
// the transatlantic route as the page posts it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "api/api_state.hpp"
#include "base/time_forms.hpp"
#include "support/served_router.hpp"

namespace mrv::bench {

inline constexpr double kSceneStartLat = 47.5, kSceneStartLon = -6.0;  // off Brittany
inline constexpr double kSceneFinishLat = 16.0, kSceneFinishLon = -60.8;  // off Guadeloupe
inline constexpr double kSceneDays = 10;

struct ApiScene {
    std::shared_ptr<api::ApiState> state;
    test_support::ServedRouter server;
    Instant start{};  // the route's start: an hour after the run's cycle
};

// Writes the scene under the program's build folder when missing, builds the land index, and
// serves it; none after telling what failed on stderr.
std::optional<ApiScene> serve_scene(const std::filesystem::path& self);

// The transatlantic route's body: the IMOCA with every option, default settings, hourly
// isochrones; `live` names its progress when given.
std::string scene_route_body(const ApiScene& scene, const std::string& live = "");

// POST /api/route; the answer's body, or empty after telling the failure on stderr.
std::string post_route(std::uint16_t port, const std::string& body);

}  // namespace mrv::bench
