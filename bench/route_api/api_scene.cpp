/*
 * Brings up a working route API inside the calling process and gives it one fixed route to
 * compute. Weather and land are put on disk first, since the API's state is configured with their
 * paths; the router is then made from that state and started as a server. A step that fails ends
 * the set-up with no scene. The finished scene supplies the start time for the request body, which
 * is posted to the server's port.
 */
#include "bench/route_api/api_scene.hpp"

#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "api/build_router.hpp"
#include "api/build_state.hpp"
#include "bench/route/weather_scene.hpp"
#include "support/http_client.hpp"

namespace mrv::bench {
namespace {

// The shell command runs on each call and is waited for, so the index path is returned only after
// the script has exited with 0. The single quotes keep a path with spaces as one argument.
std::optional<std::string> land_index_path() {
    const std::string program = MRV_TOOLS_DIR "/land/mrv_land_natural_earth";
    const std::string out = MRV_SOURCE_DIR "/build/land/natural-earth-10m.bin";
    const std::string command = "'" MRV_SOURCE_DIR "/tools/land/build-natural-earth' '" + program + "' '" + out + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<ApiScene> serve_scene(const std::filesystem::path& self) {
    // build/<folder>/bench/<program folder>/<program>: the scene lives in build/<folder>/bench-data.
    const std::filesystem::path dir = self.parent_path().parent_path().parent_path() / "bench-data" / "route";
    if (!ensure_weather(dir)) return std::nullopt;
    const auto land = land_index_path();
    if (!land) return std::nullopt;
    api::ApiConfig config;
    config.data_dir = dir;
    config.rules_dir = MRV_SOURCE_DIR "/rules";
    config.land = *land;
    // 0 to 120 hourly is 121 leads and 123 to 384 by 3 is 88: together the 209 of the synthetic
    // run.
    config.gfs_leads = "0-120/1,123-384/3";
    config.runs = 1;
    // Seven hours after the cycle: the game sails this run.
    auto built = api::build_state(config, feed::UtcClock::starting_at(kSceneCycle + std::chrono::hours(7)));
    if (!built) return std::fprintf(stderr, "%s\n", built.error().chain().c_str()), std::nullopt;
    auto router = api::build_router(built->state, std::nullopt);
    if (!router) return std::fprintf(stderr, "%s\n", router.error().chain().c_str()), std::nullopt;
    auto served = test_support::ServedRouter::start(std::move(*router));
    if (!served) return std::fprintf(stderr, "%s\n", served.error().chain().c_str()), std::nullopt;
    // The route starts six hours before the clock's setting above, cycle + 1 h against cycle + 7
    // h.
    return ApiScene{built->state, std::move(*served), kSceneCycle + std::chrono::hours(1)};
}

std::string scene_route_body(const ApiScene& scene, const std::string& live) {
    nlohmann::ordered_json body;
    body["boat"] = "imoca";
    body["options"] = "lhrfpwmjca";
    body["from"] = {{"lat", kSceneStartLat}, {"lon", kSceneStartLon}};
    body["to"] = {{"lat", kSceneFinishLat}, {"lon", kSceneFinishLon}};
    body["radius"] = 1.0;
    body["time"] = rfc3339(scene.start);
    body["days"] = kSceneDays;
    body["isochrones"] = "hourly";
    if (!live.empty()) body["live"] = live;
    return body.dump();
}

std::string post_route(std::uint16_t port, const std::string& body) {
    test_support::Answer answer = test_support::fetch(
        port, {.method = "POST", .path = "/api/route", .headers = {"Content-Type: application/json"}, .body = body});
    if (answer.status != 200) {
        std::fprintf(stderr, "POST /api/route answered %ld: %s\n", answer.status, answer.body.substr(0, 300).c_str());
        return {};
    }
    // The body is a member of a local, so a plain return would copy it.
    return std::move(answer.body);
}

}  // namespace mrv::bench
