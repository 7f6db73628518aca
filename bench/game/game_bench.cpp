// mrv_bench_game: POST /api/game/fleet with 5 000 boats and their tracks (about 2 MiB), then
// GET /api/game/fleet while the player's boat is current, each asked over loopback through the
// whole router as the extension and the page ask.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/build_router.hpp"
#include "api/build_state.hpp"
#include "base/allocator.hpp"
#include "base/time_forms.hpp"
#include "bench/figures.hpp"
#include "support/http_client.hpp"
#include "support/served_router.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 15;
constexpr int kBoats = 5'000;
constexpr int kTrackPoints = 2;  // what fits with 5 000 boats under the body limit of 2 MiB
const mrv::Instant kNow = std::chrono::sys_days(std::chrono::year(2026) / 9 / 10) + std::chrono::hours(13);

std::int64_t millis(mrv::Instant t) {
    return std::chrono::floor<std::chrono::milliseconds>(t).time_since_epoch().count();
}

// The fleet as the extension posts it: every key of a boat, and a short track each.
std::string fleet_body() {
    const std::string calc = mrv::rfc3339(kNow);
    std::string body = R"({"boats":[)";
    for (int i = 0; i < kBoats; ++i) {
        const double lat = -60 + 120.0 * i / kBoats;
        const double lon = -180 + 360.0 * ((i * 7919) % kBoats) / kBoats;
        body += fmt::format(
            R"({}{{"userId":"5f0c{:020x}","name":"Skipper {}","lat":{:.6f},"lon":{:.6f},"heading":{:.1f},)"
            R"("speed":{:.2f},"twa":{:.1f},"tws":{:.2f},"sail":{},"kind":"normal","state":"racing","rank":{},)"
            R"("team":false,"followed":{},"calcTime":"{}","track":[)",
            i ? "," : "", i, i, lat, lon, (i * 37) % 360 * 1.0, 8 + (i % 100) * 0.1, -150 + (i % 300) * 1.0,
            5 + (i % 200) * 0.1, 1 + i % 7, i + 1, i % 50 == 0 ? "true" : "false", calc);
        for (int p = 0; p < kTrackPoints; ++p) {
            body += fmt::format(R"({}{{"ts":{},"lat":{:.6f},"lon":{:.6f}}})", p ? "," : "",
                                millis(kNow) - (kTrackPoints - p) * 600'000, lat - p * 0.01, lon - p * 0.01);
        }
        body += "]}";
    }
    return body + "]}";
}

struct Asked {
    long status = 0;
    std::string body;
    double ms = 0;
};

// One request on a connection kept across requests, as a client's is; a JSON body when given.
Asked ask(mrv::test_support::Connection& connection, const std::string& path, const std::string* body) {
    mrv::test_support::Call call;
    call.path = path;
    if (body) {
        call.method = "POST";
        call.headers.emplace_back("Content-Type: application/json");
        call.body = *body;
    }
    const auto start = Clock::now();
    mrv::test_support::Answer answer = connection.fetch(call);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return {.status = answer.status, .body = std::move(answer.body), .ms = ms};
}

}  // namespace

int main() {
    mrv::tune_allocator();  // as the program's start-up does
    const fs::path dir = fs::temp_directory_path() / fmt::format("mrv-bench-game-{}", ::getpid());
    fs::create_directories(dir / "data");
    mrv::api::ApiConfig config;
    config.data_dir = dir / "data";
    config.rules_dir = fs::path(MRV_SOURCE_DIR) / "rules";
    config.land = "none";
    config.gfs_leads = "0-120/3";
    auto built = mrv::api::build_state(config, mrv::feed::UtcClock::starting_at(kNow));
    if (!built) return std::fprintf(stderr, "%s\n", built.error().chain().c_str()), 1;
    auto router = mrv::api::build_router(built->state, std::nullopt);
    if (!router) return std::fprintf(stderr, "%s\n", router.error().chain().c_str()), 1;
    auto served = mrv::test_support::ServedRouter::start(std::move(*router));
    if (!served) return std::fprintf(stderr, "%s\n", served.error().chain().c_str()), 1;
    mrv::test_support::Connection connection(served->port());
    // The player's boat, current for the whole run, so that the fleet is read back whole.
    const std::string boat = fmt::format(R"({{"lat":45,"lon":-30,"calcTime":"{}"}})", mrv::rfc3339(kNow));
    if (const Asked a = ask(connection, "/api/game/boat", &boat); a.status != 200) {
        return std::fprintf(stderr, "the boat's post answered %ld: %s\n", a.status, a.body.c_str()), 1;
    }
    const std::string fleet = fleet_body();
    std::printf("fleet post: %zu bytes, %d boats\n", fleet.size(), kBoats);
    std::vector<double> posts;
    std::vector<double> gets;
    std::size_t read_back = 0;
    for (int run = 0; run < kRuns; ++run) {
        const Asked posted = ask(connection, "/api/game/fleet", &fleet);
        if (posted.status != 200) {
            return std::fprintf(stderr, "the fleet's post answered %ld: %s\n", posted.status, posted.body.c_str()), 1;
        }
        posts.push_back(posted.ms);
        const Asked got = ask(connection, "/api/game/fleet", nullptr);
        if (got.status != 200 || !got.body.starts_with(R"({"on":true)")) {
            return std::fprintf(stderr, "the fleet's read answered %ld: %.200s\n", got.status, got.body.c_str()), 1;
        }
        gets.push_back(got.ms);
        read_back = got.body.size();
    }
    std::printf("fleet read back: %zu bytes\n", read_back);
    mrv::bench::print_figure("fleet_post_ms", mrv::bench::Spread::of(posts), "ms");
    mrv::bench::print_figure("fleet_get_ms", mrv::bench::Spread::of(gets), "ms");
    served->stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
