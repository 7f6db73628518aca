// A held route's first day sailed again (POST /api/sail, every 300 s) and three-day projections
// from its start (POST /api/projections, unclipped), each asked 20 times over loopback on the
// route_api scene: the 0.25° run, Natural Earth's land, the IMOCA with every option.
//   mrv_bench_sail_projection [repetitions]   (20 by default)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/allocator.hpp"
#include "bench/figures.hpp"
#include "bench/route_api/api_scene.hpp"
#include "bench/route_questions/question_scene.hpp"

namespace fs = std::filesystem;
using namespace mrv;
using namespace mrv::bench;

namespace {

// The answer's body, or empty once post_json has told the failure on stderr.
std::string post(std::uint16_t port, const std::string& path, const std::string& body) {
    Posted answer = post_json(port, path, body);
    return answer.status == 200 ? std::move(answer.body) : std::string();
}

// Milliseconds of each of `n` posts; empty when one fails.
std::vector<double> timed_posts(std::uint16_t port, const std::string& path, const std::string& body, int n,
                                std::string& last) {
    return time_ms(n, [&] {
        last = post(port, path, body);
        return !last.empty();
    });
}

}  // namespace

int main(int argc, char** argv) {
    mrv::tune_allocator();
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    auto scene = serve_scene(fs::canonical("/proc/self/exe"));
    if (!scene) return 1;
    const std::uint16_t port = scene->server.port();
    const std::string route = post_route(port, scene_route_body(*scene));
    if (route.empty()) return 1;
    const auto held = nlohmann::ordered_json::parse(route);

    nlohmann::ordered_json sail;
    sail["route"] = held["id"];
    sail["hours"] = 24;
    sail["every"] = 300;
    nlohmann::ordered_json projections;
    projections["boat"] = "imoca";
    projections["options"] = "lhrfpwmjca";
    projections["from"] = {{"lat", kSceneStartLat}, {"lon", kSceneStartLon}};
    projections["to"] = {{"lat", kSceneFinishLat}, {"lon", kSceneFinishLon}};
    projections["time"] = held["start"];
    projections["hours"] = 72;
    projections["clip"] = false;

    std::string answer;
    // One of each first, so that the boat's tables for the options are built before timing.
    if (post(port, "/api/sail", sail.dump()).empty()) return 1;
    if (post(port, "/api/projections", projections.dump()).empty()) return 1;
    const std::vector<double> sail_ms = timed_posts(port, "/api/sail", sail.dump(), repetitions, answer);
    if (sail_ms.empty()) return 1;
    const auto sailed = nlohmann::ordered_json::parse(answer);
    std::printf("sail: %s after %.3f h, %zu points, %zu changes, %zu bytes\n", sailed["end"].get<std::string>().c_str(),
                sailed["sailed"].get<double>(), sailed["points"].size(), sailed["changes"].size(), answer.size());
    const std::vector<double> projection_ms =
        timed_posts(port, "/api/projections", projections.dump(), repetitions, answer);
    if (projection_ms.empty()) return 1;
    const auto projected = nlohmann::ordered_json::parse(answer);
    for (const auto& line : projected["lines"]) {
        std::printf("projection %s: %s after %.3f h, %.1f NM, %zu points\n", line["kind"].get<std::string>().c_str(),
                    line["end"].get<std::string>().c_str(), line["hours"].get<double>(), line["distance"].get<double>(),
                    line["points"].size());
    }
    std::fflush(stdout);
    print_figure("sail_24h_ms", Spread::of(sail_ms), "ms", 2);
    print_figure("projections_72h_ms", Spread::of(projection_ms), "ms", 2);
    return 0;
}
