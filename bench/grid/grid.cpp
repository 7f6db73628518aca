// Answer times of GET /api/grid for a whole 0.25° globe at lead 0: the fixture's GFS runs written
// to a temporary folder, the API's state and router served in this program, each request sent
// 20 times over loopback on one kept connection, the median printed as a figure
// with the fastest and slowest.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/build_router.hpp"
#include "api/build_state.hpp"
#include "base/allocator.hpp"
#include "bench/figures.hpp"
#include "fixture_writer.hpp"
#include "support/http_client.hpp"
#include "support/served_router.hpp"

namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

// With an even count, Spread::of takes the median as the mean of the two middle times, here the
// 10th and 11th of 20 once sorted.
constexpr int kRounds = 20;

// Milliseconds of one request, the body counted; -1 when it failed.
double timed_get(mrv::test_support::Connection& connection, const std::string& path, bool gzip, std::size_t& bytes) {
    mrv::test_support::Call call;
    call.path = path;
    if (gzip) call.headers.emplace_back("Accept-Encoding: gzip");
    // The clock starts once the call is built, so only the fetch is timed. A measured time can't
    // be negative, which leaves -1 free to mark any status other than 200.
    const auto began = steady_clock::now();
    const mrv::test_support::Answer answer = connection.fetch(call);
    const duration<double, std::milli> took = steady_clock::now() - began;
    bytes = answer.body.size();
    return answer.status == 200 ? took.count() : -1;
}

}  // namespace

int main() {
    mrv::tune_allocator();  // as the program's start-up does
    // mkdtemp overwrites the XXXXXX in place, so the string must be writable, and afterwards it
    // holds the real folder's name.
    std::string pattern = (fs::temp_directory_path() / "mrv-bench-grid-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path root = pattern;
    // One fixed instant, 13:00 UTC on 10 September 2026, both dates the written runs and starts
    // the API's clock, so the two agree whatever day the benchmark runs.
    const mrv::Instant now = sys_days(year(2026) / 9 / 10) + hours(13);
    if (auto w = mrv::fixture::write_runs(root / "data", now, 0.25); !w) {
        std::fprintf(stderr, "grid: %s\n", w.error().chain().c_str());
        return 1;
    }
    mrv::api::ApiConfig config;
    config.data_dir = root / "data";
    config.rules_dir = MRV_SOURCE_DIR "/rules";
    config.land = "none";
    config.gfs_leads = "0-120/1,123-384/3";
    auto built = mrv::api::build_state(config, mrv::feed::UtcClock::starting_at(now));
    if (!built) {
        std::fprintf(stderr, "grid: %s\n", built.error().chain().c_str());
        return 1;
    }
    auto state = built->state;
    auto router = mrv::api::build_router(state, std::nullopt);
    if (!router) return 1;
    auto served = mrv::test_support::ServedRouter::start(std::move(*router));
    if (!served) return 1;
    const std::string base = "/api/grid?lead=0";
    mrv::test_support::Connection connection(served->port());
    struct Figure {
        const char* name;
        std::string query;
        bool gzip;
        std::function<void()> before;  // run before each request, untimed
    };
    // Requests are answered from this same state, so the fields are cleared under their lock,
    // which is held until the lambda returns.
    auto empty_cache = [&] {
        auto held = state->fields.fields_lock.lock();
        state->fields.cache.fields.clear();
    };
    // Order matters for the last two rows: the cold one empties the cache before each request but
    // not after, so the warm one starts with whatever the last cold request left there.
    const std::vector<Figure> figures{
        {"grid_wind_png_ms", "&format=png", false, {}},
        {"grid_wind_i16_ms", "&format=i16", false, {}},
        {"grid_wind_i16_gzip_ms", "&format=i16", true, {}},
        {"grid_wind_json_ms", "&format=json", false, {}},
        {"grid_temp_png_cold_ms", "&var=temp&format=png", false, empty_cache},
        {"grid_temp_png_warm_ms", "&var=temp&format=png", false, {}},
    };
    std::vector<std::pair<const char*, mrv::bench::Spread>> spreads;
    for (const Figure& f : figures) {
        std::vector<double> times;
        std::size_t bytes = 0;
        for (int i = 0; i < kRounds; ++i) {
            // An empty function means no preparation; calling it unchecked would throw
            // std::bad_function_call.
            if (f.before) f.before();
            const double ms = timed_get(connection, base + f.query, f.gzip, bytes);
            // One failed request ends the program before any figure is printed, so a partial set
            // of times is never reported.
            if (ms < 0) {
                std::fprintf(stderr, "grid: %s failed\n", f.name);
                return 1;
            }
            times.push_back(ms);
        }
        // The size is that of the last round's body.
        std::printf("%s: %zu bytes\n", f.name, bytes);
        spreads.emplace_back(f.name, mrv::bench::Spread::of(std::move(times)));
    }
    for (const auto& [name, spread] : spreads) mrv::bench::print_figure(name, spread, "ms", 1);
    // With an error code passed in, a failed removal doesn't throw, and the exit status stays 0.
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
