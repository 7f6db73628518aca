// mrv_bench_races: the race list of 300 legs built cold (read, parsed, every leg made into a
// race), and a zones post of about 2 MiB with 100 000 vertices through its handler.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "api/build_state.hpp"
#include "api/files/race_routes.hpp"
#include "bench/figures.hpp"
#include "feed/race_list.hpp"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 15;
// A fixed moment instead of the real clock keeps the legs' dates, and so the races built from
// them, the same on every run.
const mrv::Instant kNow = std::chrono::sys_days(std::chrono::year(2026) / 9 / 10) + std::chrono::hours(13);

std::int64_t millis(mrv::Instant t) {
    return std::chrono::floor<std::chrono::milliseconds>(t).time_since_epoch().count();
}

Json leg(int i) {
    Json checkpoints = Json::array();
    for (int g = 1; g <= 8; ++g) {
        // Each gate is a north-south line one degree long: gate 3 runs from 40.3 to 41.3 N at 27
        // W.
        checkpoints.push_back({{"name", fmt::format("Gate {}", g)},
                               {"group", g},
                               {"side", "port"},
                               {"start", {{"lat", 40.0 + g * 0.1}, {"lon", -30.0 + g}}},
                               {"end", {{"lat", 41.0 + g * 0.1}, {"lon", -30.0 + g}}},
                               {"display", "gate"}});
    }
    Json course = Json::array();
    for (int p = 0; p < 200; ++p) course.push_back({{"lat", 40.0 + p * 0.01}, {"lon", -30.0 + p * 0.05}});
    // Two consecutive legs share a race, so legs 2 and 3 are both "Race 1". Starts are a minute
    // apart, which puts leg 299 just under five hours after kNow. The LL matters in the end date:
    // 30 days are 2592000000 ms, more than a 32-bit int holds.
    return Json{{"name", fmt::format("Race {}", i / 2)},
                {"start", {{"lat", 40.0}, {"lon", -31.0}, {"date", millis(kNow) + i * 60'000}}},
                {"end", {{"lat", 42.0}, {"lon", -10.0}, {"date", millis(kNow) + 30LL * 86'400'000}, {"radius", 5}}},
                {"checkpoints", checkpoints},
                {"course", course},
                {"boat", {{"polar_id", 4}}}};
}

std::string race_list(int legs) {
    Json list = Json::array();
    for (int i = 0; i < legs; ++i) {
        // Leg 0 gets the id 1000_1, leg 1 gets 1000_2 and leg 299 gets 1149_2. The leg goes in as
        // JSON text within a string, not as a nested object, so its quotes are escaped by the
        // outer dump.
        list.push_back({{"rid", fmt::format("{}_{}", 1000 + i / 2, 1 + i % 2)},
                        {"name", fmt::format("Race {}", i / 2)},
                        {"legName", fmt::format("Leg {}", 1 + i % 2)},
                        {"data", leg(i).dump()}});
    }
    return list.dump();
}

// The zones of leg 1000_1: 10 zones of 10 000 vertices, points in their array form.
std::string zones_body(const mrv::boat::Race& race) {
    // Doubled braces are literal ones to fmt. The start time and the gates below come from the
    // built race, so the post describes the very leg it is sent for.
    std::string body =
        fmt::format(R"({{"leg":{{"_id":{{"race_id":1000,"num":1}},"start":{{"date":{},"lat":40,"lon":-31}},)",
                    millis(race.start_time));
    body += R"("checkpoints":[)";
    for (std::size_t g = 0; g < race.gates.size(); ++g) {
        const auto& gate = race.gates[g];
        body += fmt::format(R"({}{{"group":{},"start":[{},{}],"end":[{},{}]}})", g ? "," : "", gate.group,
                            gate.from.lat, gate.from.lon, gate.to.lat, gate.to.lon);
    }
    body += R"(],"restrictedZones":[)";
    for (int z = 0; z < 10; ++z) {
        body += z ? R"(,{"vertices":[)" : R"({"vertices":[)";
        for (int v = 0; v < 10'000; ++v) {
            // Four decimals match the step of 0.0001, so neighbouring vertices stay distinct. A
            // vertex takes about 19 bytes with its comma, which brings the 100 000 of them to
            // about 1.9 MB.
            body += fmt::format("{}[{:.4f},{:.4f}]", v ? "," : "", 10 + z + v * 1e-4, -20 - v * 1e-4);
        }
        body += "]}";
    }
    // These close the zones array, the leg and the outer object. The text does not pass through
    // fmt, so the braces are single.
    body += "]}}";
    return body;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / fmt::format("mrv-bench-races-{}", ::getpid());
    fs::create_directories(dir / "data" / "races");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before build_state or the loads below can open it.
    std::ofstream(dir / "data" / "races" / "list.json", std::ios::binary) << race_list(300);

    mrv::api::ApiConfig config;
    config.data_dir = dir / "data";
    config.rules_dir = fs::path(MRV_SOURCE_DIR) / "rules";
    config.land = "none";
    config.gfs_leads = "0-120/3";
    auto built = mrv::api::build_state(config, mrv::feed::UtcClock::starting_at(kNow));
    if (!built) {
        std::fprintf(stderr, "%s\n", built.error().chain().c_str());
        return 1;
    }
    // This refers to the state held through built, which must stay alive for the rest of main.
    auto& state = *built->state;

    std::vector<double> builds;
    std::size_t races = 0;
    for (int run = 0; run < kRuns; ++run) {
        mrv::feed::RaceList list =
            mrv::feed::load_race_list((dir / "data" / "races" / "list.json").string(), dir / "data", std::nullopt);
        // The clock starts after load_race_list has returned, so the figure covers the build_races
        // call alone. Each run builds from a newly loaded list.
        const auto start = Clock::now();
        races = mrv::feed::build_races(list, state.rules, kNow)->size();
        builds.push_back(ms_since(start));
    }
    std::printf("races built: %zu\n", races);

    // This is leg 0 of the list, and it must be found before the body can be made from its gates.
    const auto race = mrv::feed::find_race(state.feed.races, state.rules, "1000_1", kNow);
    if (!race) {
        std::fprintf(stderr, "no race 1000_1\n");
        return 1;
    }
    mrv::http::Request request;
    request.method = mrv::http::Method::post;
    request.headers.add("Content-Type", "application/json");
    request.body = zones_body(*race);
    std::printf("zones post: %zu bytes\n", request.body.size());
    std::vector<double> posts;
    for (int run = 0; run < kRuns; ++run) {
        {
            // Emptying what earlier posts left makes every run start alike. The inner block
            // releases the lock before the clock starts and before the handler is called with the
            // same state.
            const std::lock_guard held(*state.feed.races.mutex);
            state.feed.races.state.kept.clear();
        }
        const auto start = Clock::now();
        const auto answer = mrv::api::post_zones(state.feed, state.rules, "1000_1", request);
        posts.push_back(ms_since(start));
        // The status is tested after the time is taken, and one refused post ends the program, so
        // no figure comes from a post that failed.
        if (answer.status != 200) {
            std::fprintf(stderr, "post answered %d: %s\n", answer.status, answer.body.c_str());
            return 1;
        }
    }
    mrv::bench::print_figure("races_build_ms", mrv::bench::Spread::of(builds), "ms");
    mrv::bench::print_figure("zones_post_ms", mrv::bench::Spread::of(posts), "ms");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
