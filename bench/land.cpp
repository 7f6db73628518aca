// The land index on Natural Earth's 1:10m land: reading the file, and a point and a segment
// test in coast cells, where the sub-cells and edges are consulted.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/figures.hpp"
#include "land/land_index.hpp"

namespace {

using mrv::land::LandIndex;

// Builds the index with the tool beside this program (cached by the script), once.
const std::string& index_path() {
    // The static is filled on the first call and later calls return the same string, so the tool
    // runs at most once in a process.
    static const std::string path = [] {
        // The link gives this program's real path whatever the working directory. Two steps up
        // from BUILD/bench/PROGRAM lead to BUILD, under which the tool is looked for.
        std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
        std::string program = (self.parent_path().parent_path() / "tools/land/mrv_land_natural_earth").string();
        std::string out = MRV_SOURCE_DIR "/build/land/natural-earth-10m.bin";
        std::string command = "'" MRV_SOURCE_DIR "/tools/land/build-natural-earth' '" + program + "' '" + out + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            std::exit(1);
        }
        return out;
    }();
    return path;
}

const LandIndex& natural_earth() {
    // The index stays loaded until the program ends, so the benchmarks and coast_places can share
    // it by reference and only the first caller pays for the read.
    static const LandIndex index = [] {
        auto read = LandIndex::read(index_path());
        if (!read) {
            std::fprintf(stderr, "%s\n", read.error().chain().c_str());
            std::exit(1);
        }
        return std::move(*read);
    }();
    return index;
}

struct Place {
    double lat, lon;
};

// Random places inside coast cells (grid byte 2), the same on every run.
std::vector<Place> coast_places(std::size_t count) {
    const auto grid = natural_earth().grid();
    std::vector<std::size_t> coast;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if (grid[i] == 2) coast.push_back(i);
    }
    std::mt19937_64 rng(42);
    // Both bounds are inclusive, hence the minus one. The grid must hold at least one coast cell,
    // since with none the unsigned subtraction would wrap round.
    std::uniform_int_distribution<std::size_t> pick(0, coast.size() - 1);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    std::vector<Place> places;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t cell = coast[pick(rng)];
        // Cells are numbered row by row from 90 N, 180 W, with 3600 columns of 0.1 degrees. Cell
        // 1623642 is row 451 and column 42, so its places lie from 44.9 down to 44.8 N and from
        // 175.8 to 175.7 W.
        double row = static_cast<double>(cell / 3600), col = static_cast<double>(cell % 3600);
        places.push_back({90.0 - (row + within(rng)) / 10.0, -180.0 + (col + within(rng)) / 10.0});
    }
    return places;
}

void BM_LandRead(benchmark::State& state) {
    const std::string& path = index_path();
    for (auto _ : state) {
        auto index = LandIndex::read(path);
        if (!index) state.SkipWithError(index.error().chain().c_str());
        // The index is also destroyed inside the loop, so freeing it is part of the measured time.
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_LandRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LandAt(benchmark::State& state) {
    const LandIndex& land = natural_earth();
    const std::vector<Place> places = coast_places(1 << 16);
    std::size_t i = 0, on_land = 0;
    for (auto _ : state) {
        // The mask replaces a division and works because the count is a power of two: with 65536
        // places, i = 65536 gives 0 again.
        const Place& p = places[i++ & (places.size() - 1)];
        on_land += land.land_at(p.lat, p.lon);
    }
    benchmark::DoNotOptimize(on_land);
}
BENCHMARK(BM_LandAt);

// Segments from a coast cell up to 0.1° long in any direction, the size of a route's step.
void BM_LandCrosses(benchmark::State& state) {
    const LandIndex& land = natural_earth();
    const std::vector<Place> starts = coast_places(1 << 16);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> offset(-0.1, 0.1);
    std::vector<Place> ends;
    // Each axis shifts on its own, so a diagonal segment can reach about 0.14 degrees. The ends
    // keep the order of the starts, and one k picks both.
    for (const Place& p : starts) ends.push_back({p.lat + offset(rng), p.lon + offset(rng)});
    std::size_t i = 0, crossing = 0;
    for (auto _ : state) {
        std::size_t k = i++ & (starts.size() - 1);
        crossing += land.crosses(starts[k].lat, starts[k].lon, ends[k].lat, ends[k].lon);
    }
    benchmark::DoNotOptimize(crossing);
}
BENCHMARK(BM_LandCrosses);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows. What remains is an error, caught before
    // the index is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    index_path();  // built before any timing
    mrv::bench::NanosecondReporter figures;
    mrv::bench::run_benchmarks(figures);
    // The factor turns nanoseconds into the printed unit: 2500000 ns becomes 2.5 ms.
    figures.print("land_read_ms", "BM_LandRead", 1e-6, "ms");
    figures.print("land_at_ns", "BM_LandAt", 1, "ns");
    figures.print("land_crosses_ns", "BM_LandCrosses", 1, "ns");
    return 0;
}
