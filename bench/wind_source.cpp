// Sampling the route's wind source at random places and times over two half-degree global runs:
// one run, the blend of both around the newer run's arrival, and a fading offset over the blend.
// Also counts the allocations a sample makes (the route search samples in its inner loop).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/figures.hpp"
#include "bench/support/allocation_count.hpp"
#include "wind/wind_source.hpp"

namespace {

using mrv::wind::RunBlend;
using mrv::wind::SharedRun;
using mrv::wind::WindSource;

const mrv::wind::UtcTime kDay = std::chrono::sys_days(std::chrono::year(2026) / 9 / 10);

// Leads 0 to 120 h by 3 h on a 0.5 degree global grid, with a wind pattern and lead scales.
SharedRun global_run(int cycle_hour, double phase) {
    const mrv::wind::LatLonGrid grid{720, 361, 90, 0, 0.5, 0.5};
    std::vector<std::uint32_t> leads;
    for (std::uint32_t h = 0; h <= 120; h += 3) leads.push_back(h);
    std::vector<std::int16_t> u, v;
    for (std::size_t k = 0; k < leads.size(); ++k) {
        for (std::uint32_t j = 0; j < grid.nj; ++j) {
            for (std::uint32_t i = 0; i < grid.ni; ++i) {
                const double a = i * 0.05 + j * 0.03 + static_cast<double>(k) * 0.2 + phase;
                u.push_back(std::int16_t(2000 * std::sin(a)));
                v.push_back(std::int16_t(1500 * std::cos(a * 1.3)));
            }
        }
    }
    auto run = mrv::wind::check_leads(kDay + std::chrono::hours(cycle_hour), grid, leads, std::move(u), std::move(v),
                                      std::nullopt);
    if (!run) {
        std::fprintf(stderr, "%s\n", run.error().chain().c_str());
        std::exit(1);
    }
    run->scales.emplace(leads.size(), mrv::wind::LeadScale{-12, 0.04f, 25, -9, 0.04f, 25});
    return std::make_shared<const mrv::wind::Run>(std::move(*run));
}

struct Sources {
    WindSource run, blend, offset;
};

const Sources& sources() {
    static const Sources s = [] {
        SharedRun a = global_run(0, 0), b = global_run(6, 1);
        auto blend = RunBlend::shared({a, b}, std::chrono::hours(6), 3);
        if (!blend) std::exit(1);
        WindSource blended = WindSource::blend(*blend);
        const double start = double((kDay + std::chrono::hours(10)).time_since_epoch().count());
        return Sources{WindSource::run(b), blended, WindSource::offset(blended, 6 * 3600.0, 3, 10, start)};
    }();
    return s;
}

struct Query {
    double lat, lon, t;
};

// Places anywhere, times from 11:00 to 17:00 on the day: before, during and after the blend.
std::vector<Query> queries() {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180), hour(11, 17);
    const double day = double(kDay.time_since_epoch().count());
    std::vector<Query> out(1 << 16);
    for (Query& q : out) q = {lat(rng), lon(rng), day + hour(rng) * 3600};
    return out;
}

void sample_loop(benchmark::State& state, const WindSource& source) {
    const std::vector<Query> qs = queries();
    std::size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        const Query& q = qs[i++ & (qs.size() - 1)];
        auto r = mrv::wind::wind_source_sample(source, q.lat, q.lon, q.t);
        sum += r ? r->tws : 0;
    }
    benchmark::DoNotOptimize(sum);
}

void BM_SampleRun(benchmark::State& state) { sample_loop(state, sources().run); }
void BM_SampleBlend(benchmark::State& state) { sample_loop(state, sources().blend); }
void BM_SampleOffset(benchmark::State& state) { sample_loop(state, sources().offset); }
BENCHMARK(BM_SampleRun);
BENCHMARK(BM_SampleBlend);
BENCHMARK(BM_SampleOffset);

// Allocations per sample of the fading offset over the blend, its deepest path.
double allocations_per_sample() {
    const std::vector<Query> qs = queries();
    const WindSource& source = sources().offset;
    double sum = 0;
    const std::uint64_t before = mrv::bench::allocations();
    for (const Query& q : qs) {
        auto r = mrv::wind::wind_source_sample(source, q.lat, q.lon, q.t);
        sum += r ? r->tws : 0;
    }
    const std::uint64_t after = mrv::bench::allocations();
    benchmark::DoNotOptimize(sum);
    return double(after - before) / double(qs.size());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    sources();  // built before any timing
    const double allocations = allocations_per_sample();
    mrv::bench::NanosecondReporter figures;
    mrv::bench::run_benchmarks(figures);
    figures.print("wind_sample_blend_ns", "BM_SampleBlend", 1, "ns", 1);
    figures.print("wind_sample_offset_ns", "BM_SampleOffset", 1, "ns", 1);
    figures.print("wind_sample_run_ns", "BM_SampleRun", 1, "ns", 1);
    mrv::bench::print_figure("wind_sample_allocations", allocations, "per sample");
    return 0;
}
