// CellArchive::insert per call, at the sizes a search meets: the default first isochrone
// (1 440 sectors, 880 across the fan, two tacks: 1 760 cells) and the largest growth (6 000
// sectors: 7 334 cells), with one or more labels and night levels. Each round offers about 50
// candidates per cell (a front of thousands of states, each sailing some 50 orders) to an
// archive reused from round to round, as a worker's scratch archive is; the drain between
// rounds is not timed. A warmed round must not allocate: that is counted too.
#include <cstdio>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/figures.hpp"
#include "bench/support/allocation_count.hpp"
#include "search/internal/cell_archive.hpp"

namespace {

using mrv::search::CellArchive;
using mrv::search::CellRow;
using mrv::search::SearchSettings;

constexpr std::uint64_t kCandidatesPerCell = 50;

SearchSettings settings_for(std::uint64_t labels) {
    SearchSettings s;
    s.labels = labels;
    return s;
}

// Candidates spread over every cell, progress around 100 NM and stamina 60..100, fixed seed.
std::vector<CellRow> candidates(const CellArchive& shape) {
    std::mt19937_64 rng(20'260'910);
    std::uniform_int_distribution<std::uint64_t> cell(0, shape.cells() - 1);
    std::normal_distribution<double> progress(100.0, 5.0);
    std::uniform_real_distribution<double> stamina(60.0, 100.0);
    std::vector<CellRow> out(shape.cells() * kCandidatesPerCell);
    for (CellRow& c : out) {
        c.cell = static_cast<std::uint32_t>(cell(rng));
        c.row.progress = progress(rng);
        c.row.front.stamina = stamina(rng);
    }
    return out;
}

void BM_Insert(benchmark::State& state) {
    const auto stage_sectors = static_cast<std::uint64_t>(state.range(0));
    const auto labels = static_cast<std::uint64_t>(state.range(1));
    const auto levels = static_cast<std::uint64_t>(state.range(2));
    const SearchSettings s = settings_for(labels);
    CellArchive archive = CellArchive::empty(stage_sectors, s, levels);
    const std::vector<CellRow> offers = candidates(archive);
    std::vector<CellRow> drained;
    drained.reserve(archive.cells() * labels);
    std::uint64_t kept = 0;
    for (auto _ : state) {
        for (const CellRow& c : offers) archive.insert(c.cell, c.row);
        state.PauseTiming();
        drained.clear();
        archive.drain_into(drained);
        kept = drained.size();
        archive.configure(stage_sectors, s, levels);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(offers.size()));
    state.counters["cells"] = static_cast<double>(archive.cells());
    state.counters["kept"] = static_cast<double>(kept);
}

// Allocations made by one round on an archive already warmed by a round of the same shape.
std::uint64_t warm_round_allocations(std::uint64_t stage_sectors, std::uint64_t labels, std::uint64_t levels) {
    const SearchSettings s = settings_for(labels);
    CellArchive archive = CellArchive::empty(stage_sectors, s, levels);
    const std::vector<CellRow> offers = candidates(archive);
    std::vector<CellRow> drained;
    for (int round = 0; round < 2; ++round) {
        const std::uint64_t before = mrv::bench::allocations();
        for (const CellRow& c : offers) archive.insert(c.cell, c.row);
        const std::uint64_t during = mrv::bench::allocations() - before;
        drained.clear();
        archive.drain_into(drained);
        archive.configure(stage_sectors, s, levels);
        if (round == 1) return during;
    }
    return 0;
}

// (stage sectors, labels, levels)
BENCHMARK(BM_Insert)
    ->Args({1440, 1, 1})
    ->Args({1440, 4, 1})
    ->Args({1440, 1, 4})
    ->Args({6000, 1, 1})
    ->Args({6000, 16, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    // Nanoseconds per insert over the repetitions, by the benchmark's arguments.
    mrv::bench::ItemReporter reporter;
    mrv::bench::run_benchmarks(argc, argv, reporter);
    reporter.print({
        {"1440/1/1", "archive_insert_ns"},
        {"1440/4/1", "archive_insert_ns_labels4"},
        {"1440/1/4", "archive_insert_ns_levels4"},
        {"6000/1/1", "archive_insert_ns_6000"},
        {"6000/16/1", "archive_insert_ns_6000_labels16"},
    });
    mrv::bench::print_figure("archive_warm_round_allocations", static_cast<double>(warm_round_allocations(1440, 4, 4)),
                             "count", 0);
    return 0;
}
