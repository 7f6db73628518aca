// Answer times of the weather at points on the 0.25° fixture (one low and one high, display
// fields at every lead of the 06Z run), the API's state and router served in this program,
// requests sent over loopback on one kept connection, the median of each printed as a figure
// with the fastest and slowest:
//   weather_500_ms    POST /api/weather, 500 points along a 5-day track at hourly times, nothing cached
//   wind_readout_ms   GET /api/wind at one point, its display fields cached
//   centres_cold_ms   GET /api/pressure/centres of a whole globe, the field cache empty
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "api/build_router.hpp"
#include "api/build_state.hpp"
#include "base/allocator.hpp"
#include "bench/figures.hpp"
#include "fetch/catalogue.hpp"
#include "fixture_runs.hpp"
#include "fixture_writer.hpp"
#include "support/http_client.hpp"
#include "support/served_router.hpp"

namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

constexpr int kRounds = 15;

// Milliseconds of one request; -1 when it failed or was not answered 200.
double timed(mrv::test_support::Connection& connection, const std::string& path,
             const std::optional<std::string>& body) {
    mrv::test_support::Call call;
    call.path = path;
    if (body) {
        call.method = "POST";
        call.headers.emplace_back("Content-Type: application/json");
        call.body = body;
    }
    const auto began = steady_clock::now();
    const mrv::test_support::Answer answer = connection.fetch(call);
    const duration<double, std::milli> took = steady_clock::now() - began;
    if (answer.status != 200) {
        std::fprintf(stderr, "weather: %s answered %ld: %.200s\n", path.c_str(), answer.status, answer.body.c_str());
        return -1;
    }
    return took.count();
}

// The display fields at every lead of the cycle (the fixture writes them at leads 0 to 6 only).
mrv::Result<void> write_display_everywhere(const fs::path& data, mrv::fetch::Cycle cycle) {
    auto catalogue = mrv::fetch::Catalogue::open(mrv::fetch::catalogue_path(data));
    if (!catalogue) return std::unexpected(std::move(catalogue.error()));
    mrv::fixture::UniformCycle c = mrv::fixture::standard_cycle(cycle);
    c.step_deg = 0.25;
    for (std::uint32_t lead : c.leads) {
        for (std::string_view key : {"tcdc", "prate", "tmp2", "csnow"}) {
            if (lead <= 6 && (key != "tcdc" || lead <= 3)) continue;
            auto w = mrv::fixture::write_message(data, *catalogue, c, lead, *mrv::fetch::variable_by_key(key),
                                                 floor<seconds>(system_clock::now()));
            if (!w) return w;
        }
    }
    return {};
}

// 500 points from 45° N 30° W to 40° N 60° W, at whole hours from the cycle to 120 h after it.
std::string track_body(mrv::fetch::Cycle cycle) {
    std::string points;
    constexpr int kPoints = 500;
    for (int i = 0; i < kPoints; ++i) {
        const double f = double(i) / (kPoints - 1);
        const auto t = cycle + hours(i * 120 / (kPoints - 1));
        points += fmt::format("{}{{\"time\":\"{:%Y-%m-%dT%H:%M:%SZ}\",\"lat\":{},\"lon\":{}}}", i ? "," : "", t,
                              45 - 5 * f, -30 - 30 * f);
    }
    return R"({"cycle":")" + fmt::format("{:%Y%m%d%H}", cycle) + R"(","points":[)" + points + "]}";
}

}  // namespace

int main() {
    mrv::tune_allocator();  // as the program's start-up does
    std::string pattern = (fs::temp_directory_path() / "mrv-bench-weather-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path root = pattern;
    const mrv::Instant now = sys_days(year(2026) / 9 / 10) + hours(13);
    const mrv::fetch::Cycle cycle = mrv::fixture::fixture_cycles(now).back();
    if (auto w = mrv::fixture::write_runs(root / "data", now, 0.25, true); !w) {
        std::fprintf(stderr, "weather: %s\n", w.error().chain().c_str());
        return 1;
    }
    if (auto w = write_display_everywhere(root / "data", cycle); !w) {
        std::fprintf(stderr, "weather: %s\n", w.error().chain().c_str());
        return 1;
    }
    mrv::api::ApiConfig config;
    config.data_dir = root / "data";
    config.rules_dir = MRV_SOURCE_DIR "/rules";
    config.land = "none";
    config.gfs_leads = "0-120/1,123-384/3";
    auto built = mrv::api::build_state(config, mrv::feed::UtcClock::starting_at(now));
    if (!built) {
        std::fprintf(stderr, "weather: %s\n", built.error().chain().c_str());
        return 1;
    }
    auto state = built->state;
    auto router = mrv::api::build_router(state, std::nullopt);
    if (!router) return 1;
    auto served = mrv::test_support::ServedRouter::start(std::move(*router));
    if (!served) return 1;
    mrv::test_support::Connection connection(served->port());
    auto empty_cache = [&] {
        auto held = state->fields.fields_lock.lock();
        state->fields.cache.fields.clear();
        state->fields.cache.centres.clear();
    };
    struct Figure {
        const char* name;
        std::string path;
        std::optional<std::string> body;
        std::function<void()> before;  // untimed, before each request
        bool warm = false;  // one request first, untimed
    };
    const std::string readout = fmt::format("/api/wind?lat=45&lon=-30&time={:%Y-%m-%dT%H:%M:%SZ}", cycle + hours(4));
    const std::vector<Figure> figures{
        {"weather_500_ms", "/api/weather", track_body(cycle), empty_cache},
        {"wind_readout_ms", readout, std::nullopt, {}, true},
        {"centres_cold_ms", "/api/pressure/centres?lead=0", std::nullopt, empty_cache},
    };
    for (const Figure& f : figures) {
        if (f.warm && timed(connection, f.path, f.body) < 0) return 1;
        std::vector<double> times;
        for (int i = 0; i < kRounds; ++i) {
            if (f.before) f.before();
            const double ms = timed(connection, f.path, f.body);
            if (ms < 0) return 1;
            times.push_back(ms);
        }
        mrv::bench::print_figure(f.name, mrv::bench::Spread::of(std::move(times)), "ms", 1);
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
