// A boat's dense speed tables: building one key's tables cold (the best-sail table and the
// seven per-sail tables, as a route's first request for a boat and option set does), the bytes
// they hold, and a lookup of the best sail's speed at random points of sail.
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/figures.hpp"
#include "boat/boat.hpp"
#include "boat/polar_file.hpp"
#include "boat/rules.hpp"
#include "boat/sail_tables.hpp"
#include "boat/speed_table.hpp"
#include "search/internal/step_speed.hpp"

namespace {

using namespace mrv::boat;

constexpr Options kAllSails = kAllOptions;  // masks to 31: every sail, foils and hull polish
constexpr bool kCapped = true;

// The packaged rules, loaded once; the IMOCA's polar is of middling size.
const Rules& packaged() {
    static const Rules rules = [] {
        auto loaded = load_rules(std::filesystem::path(MRV_SOURCE_DIR) / "rules", std::nullopt);
        if (!loaded) {
            std::fprintf(stderr, "%s\n", loaded.error().chain().c_str());
            std::exit(1);
        }
        return std::move(*loaded);
    }();
    return rules;
}

// A boat equal to the packaged one with its caches empty.
BoatPtr fresh_imoca() {
    const Boat& base = *boat_by_id(packaged(), "imoca");
    auto polar = read_polar_file(packaged().dir / base.entry.file, base.entry.id);
    if (!polar) {
        std::fprintf(stderr, "%s\n", polar.error().chain().c_str());
        std::exit(1);
    }
    auto boat = build_boat(base.entry, polar->payload, std::move(polar->text), base.game_rules);
    if (!boat) {
        std::fprintf(stderr, "%s\n", boat.error().chain().c_str());
        std::exit(1);
    }
    return std::move(*boat);
}

std::size_t held_bytes(const SpeedTable& t) {
    return t.speed.capacity() * sizeof(float) + t.sail.capacity() + t.columns.capacity() * sizeof(ColumnSummary) +
           sizeof(SpeedTable);
}

std::size_t held_bytes(const SailTables& t) {
    std::size_t n = sizeof(SailTables);
    for (const auto& table : t.tables) n += table.capacity() * sizeof(float);
    return n;
}

double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

void BM_TablesBuildCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BoatPtr boat = fresh_imoca();
        state.ResumeTiming();
        SpeedTablePtr best = speed_table(*boat, kAllSails, kCapped);
        SailTablesPtr sails = sail_tables(*boat, kAllSails, kCapped);
        benchmark::DoNotOptimize(best);
        benchmark::DoNotOptimize(sails);
        state.PauseTiming();
        best.reset();
        sails.reset();
        boat.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TablesBuildCold)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The two builders apart, without the cache: the per-sail tables spread over seven threads,
// the best-sail table in the calling thread.
void BM_SpeedTableBuild(benchmark::State& state) {
    const BoatPtr boat = fresh_imoca();
    for (auto _ : state) benchmark::DoNotOptimize(build_speed_table(*boat, kAllSails & kTableOptionMask, kCapped));
}
BENCHMARK(BM_SpeedTableBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SailTablesBuild(benchmark::State& state) {
    const BoatPtr boat = fresh_imoca();
    for (auto _ : state) benchmark::DoNotOptimize(build_sail_tables(*boat, kAllSails & kTableOptionMask, kCapped));
}
BENCHMARK(BM_SailTablesBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

struct PointOfSail {
    float twa;  // degrees, either side of the wind
    float tws;  // knots
};

// The best sail's speed and sail at the cell nearest each point, found by the search's own
// table_bracket.
void BM_TableLookup(benchmark::State& state) {
    const BoatPtr boat = fresh_imoca();
    const SpeedTablePtr table = speed_table(*boat, kAllSails, kCapped);
    std::mt19937 rng(1109);
    std::uniform_real_distribution<float> twa(-180.0f, 180.0f);
    std::uniform_real_distribution<float> tws(0.0f, 40.0f);
    std::vector<PointOfSail> points(1 << 16);
    for (PointOfSail& p : points) p = {twa(rng), tws(rng)};
    std::size_t i = 0;
    float sum = 0;
    unsigned sails = 0;
    for (auto _ : state) {
        const PointOfSail& p = points[i++ & (points.size() - 1)];
        const std::uint32_t cell = mrv::search::table_bracket(p.twa, p.tws).nearest;
        sum += table->speed[cell];
        sails += table->sail[cell];
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(sails);
}
BENCHMARK(BM_TableLookup);

}  // namespace

int main(int argc, char** argv) {
    // Every table block is mapped afresh and handed back when freed, as the first tables of a
    // process are: without this the allocator would keep freed blocks and later builds would
    // write into memory already in place.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The bytes of one key's tables, and what building them adds to the process, measured
    // once before any timing.
    double tables_mb = 0;
    double rss_mb = 0;
    {
        const BoatPtr boat = fresh_imoca();
        const double before = resident_mb();
        const SpeedTablePtr best = speed_table(*boat, kAllSails, kCapped);
        const SailTablesPtr sails = sail_tables(*boat, kAllSails, kCapped);
        rss_mb = resident_mb() - before;
        tables_mb = static_cast<double>(held_bytes(*best) + held_bytes(*sails)) / 1e6;
    }

    mrv::bench::NanosecondReporter figures;
    mrv::bench::run_benchmarks(figures);
    figures.print("tables_build_ms", "BM_TablesBuildCold", 1e-6, "ms");
    mrv::bench::print_figure("tables_mb", tables_mb, "MB");
    mrv::bench::print_figure("tables_rss_mb", rss_mb, "MB");
    figures.print("table_lookup_ns", "BM_TableLookup", 1, "ns");
    return 0;
}
