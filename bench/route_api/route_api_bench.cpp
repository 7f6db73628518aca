// POST /api/route against the bare search on one scene: a 10-day transatlantic route of the
// IMOCA with every option over the route benchmark's 0.25° run, with Natural Earth's land.
// The API's state loads the scene's data directory, its router serves on loopback, and the
// route is posted with the default settings and hourly isochrones; the bare search then runs
// in this process on the same wind, start and settings. Last, four of these routes are posted at
// once, and the process's resident memory is read once they have ended.
//   mrv_bench_route_api [repetitions]   (1 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/time_text.hpp"
#include "api/weather/state_lookup.hpp"
#include "base/allocator.hpp"
#include "bench/figures.hpp"
#include "bench/process_usage.hpp"
#include "bench/route_api/api_scene.hpp"
#include "boat/rules.hpp"
#include "search/boat_setup.hpp"
#include "search/route_search.hpp"
#include "search/search_input.hpp"
#include "wind/run_blend.hpp"

namespace fs = std::filesystem;
using namespace mrv;
using namespace mrv::bench;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    mrv::tune_allocator();  // as the program's start-up does
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    auto scene = serve_scene(fs::canonical("/proc/self/exe"));
    if (!scene) return 1;
    const std::string body = scene_route_body(*scene);
    const Instant start = scene->start;

    // The bare search: the same wind (the game's blend of the one run), start and settings.
    const api::ApiState& state = *scene->state;
    std::vector<wind::SharedRun> runs;
    {
        auto lock = state.feed.runs_lock.read();
        runs = state.feed.runs.runs();
    }
    auto blend = wind::RunBlend::make(runs, std::chrono::hours(6), 3);
    if (!blend) return std::fprintf(stderr, "%s\n", blend.error().chain().c_str()), 1;
    const wind::WindSource wind = wind::WindSource::blend(std::make_shared<const wind::RunBlend>(std::move(*blend)));
    const boat::BoatPtr imoca = boat::boat_by_id(state.rules, "imoca");
    const search::BoatSetup boat =
        search::BoatSetup::make(imoca, boat::kAllOptions, {.clamp = true, .stamina = true}, true);
    search::SearchStart input;
    input.start.time = api::seconds_of(start);
    input.start.lat = kSceneStartLat;
    input.start.lon = kSceneStartLon;
    input.start.twa = 90;
    input.start.penalty_ratio = 1;
    input.start.stamina = 100;
    input.start.sail = 1;
    input.start.tack = true;
    input.land = feed::land_index(state.feed);
    input.destination_lat = kSceneFinishLat;
    input.destination_lon = kSceneFinishLon;
    input.destination_radius = 1.0;
    input.time_limit = input.start.time + kSceneDays * 86'400;
    input.first_best_sail = true;
    input.first_candidate_state = true;
    const std::vector<gates::SearchMark> marks = {gates::Waypoint{kSceneFinishLat, kSceneFinishLon, 1.0}};

    std::vector<double> api_s, bare_s, overhead, answer_mb;
    std::string last_answer;
    for (int r = 0; r < repetitions; ++r) {
        const auto t0 = Clock::now();
        std::string answer = post_route(scene->server.port(), body);
        const double api = std::chrono::duration<double>(Clock::now() - t0).count();
        if (answer.empty()) return 1;
        const auto t1 = Clock::now();
        auto bare = search::checked_route(boat, wind, input, marks, search::SearchSettings::defaults());
        const double bare_time = std::chrono::duration<double>(Clock::now() - t1).count();
        if (!bare) return std::fprintf(stderr, "%s\n", bare.error().chain().c_str()), 1;
        const auto parsed = nlohmann::ordered_json::parse(answer);
        std::printf(
            "api: %s after %.1f h, %zu points, %zu isochrones, %.3f s (search %.1f ms); bare: %s after %.1f h, "
            "%.3f s\n",
            parsed["status"].get<std::string>().c_str(), parsed["hours"].get<double>(), parsed["points"].size(),
            parsed["isochrones"].size(), api, parsed["stats"]["millis"].get<double>(),
            std::string(search::end_reason_text(bare->reason)).c_str(), (bare->end_time - bare->start_time) / 3600,
            bare_time);
        std::fflush(stdout);
        api_s.push_back(api);
        bare_s.push_back(bare_time);
        overhead.push_back((api - bare_time) / bare_time * 100);
        answer_mb.push_back(double(answer.size()) / 1e6);
        last_answer = std::move(answer);
    }
    // The page's benchmark saves this answer as the browser keeps a finished route.
    {
        const std::filesystem::path kept = std::filesystem::path(MRV_BENCH_OUT_DIR) / "route_api_answer.json";
        std::FILE* out = std::fopen(kept.string().c_str(), "wb");
        const bool written = out && std::fwrite(last_answer.data(), 1, last_answer.size(), out) == last_answer.size();
        if (out) std::fclose(out);
        if (!written) std::fprintf(stderr, "could not keep the answer in %s\n", kept.string().c_str());
    }
    bench::print_figure("route_api_s", bench::Spread::of(api_s), "s");
    bench::print_figure("route_bare_s", bench::Spread::of(bare_s), "s");
    bench::print_figure("route_api_overhead_pct", bench::Spread::of(overhead), "%", 1);
    bench::print_figure("route_answer_mb", bench::Spread::of(answer_mb), "MB", 2);

    // Four heavy routes at once, then the memory the process keeps once they have ended; what it
    // held before them (the loaded run, land, the scene) says how much of that the routes left.
    const double before_mb = double(bench::status_kb("VmRSS")) / 1024;
    std::printf("resident before the four routes (the run and land loaded): %.0f MB\n", before_mb);
    bench::reset_peak();
    {
        const std::uint16_t port = scene->server.port();
        std::vector<std::jthread> four;
        four.reserve(4);
        for (int i = 0; i < 4; ++i) four.emplace_back([&] { (void)post_route(port, body); });
    }
    // The route's thread gives memory back just after its answer has gone.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("four routes at once: resident at most %.0f MB\n", double(bench::status_kb("VmHWM")) / 1024);
    const double after_mb = double(bench::status_kb("VmRSS")) / 1024;
    bench::print_figure("route_rss_after_mb", after_mb, "MB", 0);
    bench::print_figure("route_rss_left_mb", after_mb - before_mb, "MB", 0);
    return 0;
}
