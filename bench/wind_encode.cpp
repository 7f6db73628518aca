// Encoding one global 0.25-degree field (1440 x 721) into a run's 16-bit form: the lead's scale,
// the wind with its one-unit correction, the pressure. Nanoseconds per value.
#include <cstdio>

#include <benchmark/benchmark.h>

#include "bench/figures.hpp"
#include "grib_writer.hpp"
#include "wind/encode.hpp"

namespace {

// 1440 * 721 = 1,038,240 values. It sizes the output buffers and is the divisor in main, so it
// must match the grid shape given to wavy_values in field().
constexpr std::size_t kValues = 1440 * 721;

// The first call builds both fields, whichever one is asked for; later calls return references to
// the same two vectors.
const std::vector<float>& field(bool pressure) {
    static const std::vector<float> wind = [] {
        auto wide = mrv::grib_writer::wavy_values(1440, 721, 25, 1);
        return std::vector<float>(wide.begin(), wide.end());
    }();
    static const std::vector<float> msl = [] {
        auto wide = mrv::grib_writer::wavy_values(1440, 721, 3000, 2);
        std::vector<float> out(wide.begin(), wide.end());
        for (float& p : out) p += 101000;
        return out;
    }();
    return pressure ? msl : wind;
}

// Runs after the timed loop, when the iteration count is final, so that the reported rate counts
// values and not whole fields.
void per_value(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValues));
}

void BM_LeadScale(benchmark::State& state) {
    // Nothing reads the scale, so without DoNotOptimize the compiler could drop the work being
    // timed.
    for (auto _ : state) benchmark::DoNotOptimize(mrv::wind::ComponentScale::of(field(false)));
    per_value(state);
}

void BM_EncodeKnots(benchmark::State& state) {
    // Computed once outside the timed loop, so the figure covers the encoding alone.
    const auto scale = mrv::wind::ComponentScale::of(field(false));
    std::vector<std::int16_t> out(kValues);
    for (auto _ : state) {
        mrv::wind::encode_knots(field(false), scale, std::span(out));
        benchmark::DoNotOptimize(out.data());
    }
    per_value(state);
}

void BM_EncodePressure(benchmark::State& state) {
    std::vector<std::int16_t> out(kValues);
    for (auto _ : state) {
        mrv::wind::encode_pressure(field(true), std::span(out));
        benchmark::DoNotOptimize(out.data());
    }
    per_value(state);
}

BENCHMARK(BM_LeadScale)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_EncodeKnots)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_EncodePressure)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    mrv::bench::FigureReporter reporter;
    mrv::bench::run_benchmarks(argc, argv, reporter);
    // One iteration handles a whole field, so the factor includes a division by kValues. The names
    // looked up must equal the registered function names, and the reporter has to be filled by
    // run_benchmarks first.
    auto ns = [&](const char* name) { return reporter.spread(name).scaled(1e6 / double(kValues)); };
    mrv::bench::print_figure("lead_scale_ns_per_value", ns("BM_LeadScale"), "ns");
    mrv::bench::print_figure("encode_knots_ns_per_value", ns("BM_EncodeKnots"), "ns");
    mrv::bench::print_figure("encode_pressure_ns_per_value", ns("BM_EncodePressure"), "ns");
    return 0;
}
