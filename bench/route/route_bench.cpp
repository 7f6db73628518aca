// The router on an ocean: a transatlantic crossing from off Brittany to Guadeloupe, and the same
// crossing as a race through three gates, over a synthetic 16-day GFS-shaped run at 0.25
// degrees (gfs_leads, to 384 h) loaded from GRIB2 like a real one, with Natural Earth's land and
// the packaged IMOCA with every option; each route may sail at most kDays (10 days). Each
// measurement runs in a child process, on all processors and on one, so that its peak memory is
// its own.
//
//   mrv_bench_route [REPETITIONS]
//
// The run's messages are written once under the build folder and reused. Each scene's route and
// isochrones are also printed as a SHA-256 digest ("digest: route_NAME HEX"), the same on every
// run and number of threads: a change that must not change the search keeps it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <tbb/global_control.h>

#include "base/allocator.hpp"
#include "bench/figures.hpp"
#include "bench/process_usage.hpp"
#include "bench/route/weather_scene.hpp"
#include "boat/options.hpp"
#include "boat/rules.hpp"
#include "fetch/sha256.hpp"
#include "gates/gate_line.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"
#include "land/land_index.hpp"
#include "search/boat_setup.hpp"
#include "search/route_digest.hpp"
#include "search/route_search.hpp"
#include "wind/wind_source.hpp"

namespace {

namespace fs = std::filesystem;
using namespace mrv;
using namespace mrv::gates;
using namespace mrv::geometry;
using namespace mrv::land;
using namespace mrv::search;
using namespace mrv::wind;
using Clock = std::chrono::steady_clock;
using bench::cpu_seconds;
using bench::reset_peak;
using bench::status_kb;

constexpr double kStartLat = 47.5;  // off Brittany, south-west of Ushant
constexpr double kStartLon = -6.0;
constexpr double kFinishLat = 16.0;  // south-east of Guadeloupe
constexpr double kFinishLon = -60.8;
constexpr double kDays = 10;  // the longest a route may sail, within the 16-day run

std::string land_index_path() {
    const std::string program = MRV_TOOLS_DIR "/land/mrv_land_natural_earth";
    const std::string out = MRV_SOURCE_DIR "/build/land/natural-earth-10m.bin";
    const std::string command = "'" MRV_SOURCE_DIR "/tools/land/build-natural-earth' '" + program + "' '" + out + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return out;
}

GateGroup gate(const char* name, double lat0, double lon0, double lat1, double lon1, Side side) {
    return {name, std::make_shared<const std::vector<GateLine>>(
                      std::vector<GateLine>{GateLine::between({lat0, lon0}, {lat1, lon1}, side, false)})};
}

// Three gates on the way south-west, each crossed southwards (port: from the right of a line
// drawn from its east end to its west end): off Cape Finisterre, west of the Canaries, and
// north-west of Cape Verde; then the finish.
std::vector<SearchMark> race_marks() {
    return {gate("Finisterre", 43.0, -9.35, 43.0, -13.0, Side::port),
            gate("Canaries", 28.0, -19.0, 28.0, -26.0, Side::port),
            gate("Cape Verde", 20.0, -25.0, 20.0, -32.0, Side::port), Waypoint{kFinishLat, kFinishLon, 1.0}};
}

struct Outcome {
    double seconds = 0;
    std::uint64_t stages = 0;
    std::uint64_t candidates = 0;
    std::uint64_t states = 0;
    double peak_mb = 0;
    double hours = 0;
    double distance = 0;
    std::string reason;
    double expansion_s = 0;
    double chunk_s = 0;
    double cpu_s = 0;  // processor time of every thread
    std::uint64_t crossings = 0;  // marks passed on the way
    std::string digest;  // of the route's points and isochrones
};

Outcome run_scene(const BoatSetup& boat, const WindSource& wind, const SearchStart& start,
                  const std::vector<SearchMark>& marks) {
    reset_peak();
    const long before_kb = status_kb("VmRSS");
    const auto t0 = Clock::now();
    const double cpu0 = cpu_seconds();
    const SearchResult r = mrv::search::route(boat, wind, start, marks, SearchSettings::defaults());
    Outcome o;
    o.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    o.cpu_s = cpu_seconds() - cpu0;
    o.peak_mb = double(status_kb("VmHWM") - before_kb) * 1024 / 1e6;
    o.stages = r.isochrones_computed;
    o.candidates = r.candidates_sailed;
    o.states = r.states_kept;
    o.hours = (r.end_time - r.start_time) / 3600;
    for (std::size_t i = 1; i < r.points.size(); ++i) {
        const RoutePoint& a = r.points[i - 1];
        const RoutePoint& b = r.points[i];
        o.distance += distance_nm(a.lat, a.lon, b.lat, b.lon);
    }
    o.reason = std::string(end_reason_text(r.reason));
    o.crossings = r.crossings.size();
    o.expansion_s = r.expansion_wall_ms / 1000;
    o.chunk_s = r.chunk_ms / 1000;
    fetch::Sha256 sha;
    feed_route(r, sha);
    o.digest = sha.hex();
    return o;
}

// The child: loads everything, routes both scenes on `threads` threads and prints one line a
// scene: "name seconds stages candidates states peak_mb hours distance reason expansion chunks cpu
// crossings digest".
int child(unsigned threads, const fs::path& dir, const std::string& land_path) {
    mrv::tune_allocator();  // as the program's start-up does
    const wind::SharedRun run = bench::load_weather(dir);
    if (!run) return 1;
    auto land = LandIndex::read(land_path);
    if (!land) return std::fprintf(stderr, "%s\n", land.error().chain().c_str()), 1;
    auto rules = boat::load_rules(fs::path(MRV_SOURCE_DIR) / "rules", std::nullopt);
    if (!rules) return std::fprintf(stderr, "%s\n", rules.error().chain().c_str()), 1;
    const boat::BoatPtr imoca = boat::boat_by_id(*rules, "imoca");
    if (!imoca) return std::fprintf(stderr, "no boat imoca\n"), 1;
    const BoatSetup boat = BoatSetup::make(imoca, boat::kAllOptions, {.stamina = true}, true);
    const WindSource wind = WindSource::run(run);
    const auto shared_land = std::make_shared<const LandIndex>(std::move(*land));

    for (auto [lat, lon] : {std::pair{kStartLat, kStartLon}, std::pair{kFinishLat, kFinishLon}}) {
        if (shared_land->land_at(lat, lon)) return std::fprintf(stderr, "%.2f %.2f is on land\n", lat, lon), 1;
    }
    const double t0 = double(bench::kSceneCycle.time_since_epoch().count()) + 3600;
    const auto w = wind_source_sample(wind, kStartLat, kStartLon, t0);
    if (!w) return std::fprintf(stderr, "no wind at the start\n"), 1;
    SearchStart start;
    start.start.time = t0;
    start.start.lat = kStartLat;
    start.start.lon = kStartLon;
    start.start.heading = 225;
    start.start.twa = wrap180(w->twd - 225);
    start.start.penalty_ratio = 1;
    start.start.stamina = 100;
    start.start.sail = 1;
    start.start.tack = start.start.twa > 0;
    start.land = shared_land;
    start.destination_lat = kFinishLat;
    start.destination_lon = kFinishLon;
    start.destination_radius = 1.0;
    start.time_limit = t0 + kDays * 86400;

    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    const Outcome transat = run_scene(boat, wind, start, {});
    const Outcome gates = run_scene(boat, wind, start, race_marks());
    for (auto [name, o] : {std::pair{"transat", transat}, std::pair{"gates", gates}}) {
        std::printf("%s %.4f %llu %llu %llu %.1f %.3f %.1f %s %.4f %.4f %.4f %llu %s\n", name, o.seconds,
                    static_cast<unsigned long long>(o.stages), static_cast<unsigned long long>(o.candidates),
                    static_cast<unsigned long long>(o.states), o.peak_mb, o.hours, o.distance, o.reason.c_str(),
                    o.expansion_s, o.chunk_s, o.cpu_s, static_cast<unsigned long long>(o.crossings), o.digest.c_str());
    }
    std::fflush(stdout);
    return 0;
}

bool measure(const fs::path& self, unsigned threads, const fs::path& dir, const std::string& land,
             std::vector<std::pair<std::string, Outcome>>& out) {
    const std::string command = fmt::format("'{}' --child {} '{}' '{}'", self.string(), threads, dir.string(), land);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char name[32], reason[32], digest[65];
    Outcome o;
    unsigned long long stages = 0, candidates = 0, states = 0, crossings = 0;
    out.clear();
    // The child's own lines: a field that does not convert stops the count short of 14, which
    // fails the measurement.
    // NOLINTNEXTLINE(cert-err34-c)
    while (std::fscanf(pipe, "%31s %lf %llu %llu %llu %lf %lf %lf %31s %lf %lf %lf %llu %64s", name, &o.seconds,
                       &stages, &candidates, &states, &o.peak_mb, &o.hours, &o.distance, reason, &o.expansion_s,
                       &o.chunk_s, &o.cpu_s, &crossings, digest) == 14) {
        o.digest = digest;
        o.crossings = crossings;
        o.stages = stages;
        o.candidates = candidates;
        o.states = states;
        o.reason = reason;
        out.push_back({name, o});
    }
    return pclose(pipe) == 0 && out.size() == 2;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path self = fs::canonical("/proc/self/exe");
    if (argc == 5 && std::string(argv[1]) == "--child") return child(unsigned(std::atoi(argv[2])), argv[3], argv[4]);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;

    // build/<folder>/bench/route/mrv_bench_route: the data lives in build/<folder>/bench-data.
    const fs::path dir = self.parent_path().parent_path().parent_path() / "bench-data" / "route";
    if (!bench::ensure_weather(dir)) return 1;
    const std::string land = land_index_path();

    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    // Every measurement of each scene, printed as medians with their spreads. The route itself
    // (its hours) is the same on every run.
    struct Runs {
        std::vector<double> seconds, peak_mb;
        double hours = 0;
        std::string digest;
    };
    Runs runs[2][2];  // [scene][all processors, one]
    const unsigned counts[2] = {all, 1};
    for (int r = 0; r < repetitions; ++r) {
        for (int k = 0; k < 2; ++k) {
            std::vector<std::pair<std::string, Outcome>> got;
            if (!measure(self, counts[k], dir, land, got)) {
                std::fprintf(stderr, "the routes on %u threads failed\n", counts[k]);
                return 1;
            }
            for (std::size_t s = 0; s < 2; ++s) {
                const Outcome& o = got[s].second;
                std::printf(
                    "%s on %u threads: %s after %.1f h, %.0f NM, %llu marks passed; %.3f s (%.3f s of processor time; "
                    "expansion "
                    "%.3f s, chunks %.3f s), %llu stages, %llu steps sailed, %llu states kept, peak %.0f MB "
                    "above the loaded run\n",
                    got[s].first.c_str(), counts[k], o.reason.c_str(), o.hours, o.distance,
                    static_cast<unsigned long long>(o.crossings), o.seconds, o.cpu_s, o.expansion_s, o.chunk_s,
                    static_cast<unsigned long long>(o.stages), static_cast<unsigned long long>(o.candidates),
                    static_cast<unsigned long long>(o.states), o.peak_mb);
                std::fflush(stdout);
                Runs& runs_of = runs[s][k];
                runs_of.seconds.push_back(o.seconds);
                runs_of.peak_mb.push_back(o.peak_mb);
                runs_of.hours = o.hours;
                // Every run, on all threads or one, must find the very same route.
                const std::string& first = runs[s][0].digest.empty() ? o.digest : runs[s][0].digest;
                if (o.digest != first) {
                    std::fprintf(stderr, "%s on %u threads: digest %s differs from %s\n", got[s].first.c_str(),
                                 counts[k], o.digest.c_str(), first.c_str());
                    return 1;
                }
                runs_of.digest = o.digest;
            }
        }
    }
    const char* names[2] = {"transat", "gates"};
    using bench::print_figure;
    using bench::Spread;
    for (int s = 0; s < 2; ++s) {
        const std::string name = std::string("route_") + names[s];
        const Spread on_all = Spread::of(runs[s][0].seconds);
        const Spread on_one = Spread::of(runs[s][1].seconds);
        print_figure(name + "_s", on_all, "s");
        print_figure(name + "_s_1core", on_one, "s");
        print_figure(name + "_peak_mb", Spread::of(runs[s][0].peak_mb), "MB", 1);
        print_figure(name + "_hours", runs[s][0].hours, "h", 2);
        std::printf("digest: %s %s\n", name.c_str(), runs[s][0].digest.c_str());
        // The medians' ratio; its spread from the least favourable pairing to the most.
        print_figure(name + "_speedup",
                     {on_one.median / on_all.median, on_one.min / on_all.max, on_one.max / on_all.min}, "x", 2);
    }
    return 0;
}
