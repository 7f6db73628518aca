// A held route's first day sailed again (POST /api/sail, every 300 s) and three-day projections
// from its start (POST /api/projections, unclipped), each asked 20 times over loopback on the
// route_api scene: the 0.25° run, Natural Earth's land, the IMOCA with every option.
//   mrv_bench_sail_projection [repetitions]   (20 by default)
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/allocator.hpp"
#include "bench/figures.hpp"
#include "bench/route_api/api_scene.hpp"

namespace fs = std::filesystem;
using namespace mrv;
using namespace mrv::bench;
using Clock = std::chrono::steady_clock;

namespace {

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The answer's body, or empty after telling the failure on stderr.
std::string post(std::uint16_t port, const std::string& path, const std::string& body) {
    std::string answer;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return answer;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (status != 200) {
        std::fprintf(stderr, "POST %s answered %ld: %s\n", path.c_str(), status, answer.substr(0, 300).c_str());
        answer.clear();
    }
    return answer;
}

// Milliseconds of each of `n` posts; empty when one fails.
std::vector<double> timed_posts(std::uint16_t port, const std::string& path, const std::string& body, int n,
                                std::string& last) {
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        last = post(port, path, body);
        if (last.empty()) return {};
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    mrv::tune_allocator();
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    auto scene = serve_scene(fs::canonical("/proc/self/exe"));
    if (!scene) return 1;
    const std::uint16_t port = scene->server->port();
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
