// Decoding a global 0.25-degree field (1440 x 721) per packing through the message reader,
// against ecCodes alone on the same bytes.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <eccodes.h>

#include "base/allocator.hpp"
#include "bench/figures.hpp"
#include "grib/data_check.hpp"
#include "grib/decode.hpp"
#include "grib_writer.hpp"

namespace {

using mrv::grib_writer::Packing;

const std::vector<std::uint8_t>& message(Packing packing) {
    static std::map<Packing, std::vector<std::uint8_t>> cache;
    auto it = cache.find(packing);
    if (it != cache.end()) return it->second;
    mrv::grib_writer::MessageRecipe recipe;
    recipe.ni = 1440, recipe.nj = 721, recipe.di = recipe.dj = 0.25, recipe.la1 = 90, recipe.lo1 = 0;
    recipe.packing = packing;
    recipe.bits_per_value = 12;
    recipe.values = mrv::grib_writer::wavy_values(1440, 721, 20);
    auto bytes = mrv::grib_writer::write_message(recipe);
    if (!bytes) throw std::runtime_error(bytes.error().chain());
    return cache.emplace(packing, std::move(*bytes)).first->second;
}

void BM_GribDecode(benchmark::State& state) {
    const auto& bytes = message(Packing(state.range(0)));
    for (auto _ : state) {
        auto field = mrv::grib::decode_message(bytes);
        if (!field) state.SkipWithError(field.error().chain().c_str());
        benchmark::DoNotOptimize(field);
    }
}

// The least that a caller of ecCodes does: a handle on the bytes, the values as f64.
void BM_EccodesDecode(benchmark::State& state) {
    const auto& bytes = message(Packing(state.range(0)));
    for (auto _ : state) {
        codes_handle* h = codes_handle_new_from_message(nullptr, bytes.data(), bytes.size());
        std::size_t count = 0;
        codes_get_size(h, "values", &count);
        std::unique_ptr<double[]> values(new double[count]);  // not zero-filled, as the reader's
        codes_get_double_array(h, "values", values.get(), &count);
        benchmark::DoNotOptimize(values.get());
        codes_handle_delete(h);
    }
}

// The reader's own share: the sections and the check of the data section against them.
void BM_GribHeader(benchmark::State& state) {
    const auto& bytes = message(Packing(state.range(0)));
    for (auto _ : state) {
        auto sections = mrv::grib::read_sections(bytes);
        auto checked = mrv::grib::check_data(bytes, *sections);
        benchmark::DoNotOptimize(checked);
    }
}

void each_packing(benchmark::internal::Benchmark* b) {
    for (Packing p : mrv::grib_writer::kPackings) b->Arg(int(p));
}

BENCHMARK(BM_GribDecode)->Apply(each_packing)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(9);
BENCHMARK(BM_GribHeader)->Arg(int(Packing::complex))->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_EccodesDecode)->Apply(each_packing)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
    // Repetitions of the two readers interleaved, so that a machine whose speed drifts treats
    // both alike; the medians of their repetitions are compared.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    mrv::bench::FigureReporter reporter;
    mrv::bench::run_benchmarks(count, args.data(), reporter);
    using mrv::bench::print_figure;
    const std::string complex = std::to_string(int(Packing::complex));
    const mrv::bench::Spread ours = reporter.spread("BM_GribDecode/" + complex);
    const mrv::bench::Spread theirs = reporter.spread("BM_EccodesDecode/" + complex);
    print_figure("grib_decode_ms_complex", ours, "ms");
    print_figure("eccodes_decode_ms_complex", theirs, "ms");
    // The overhead of the medians; its spread from our fastest against their slowest to our
    // slowest against their fastest.
    auto overhead = [](double a, double b) { return b > 0 ? (a - b) / b * 100 : 0.0; };
    print_figure("grib_overhead_pct",
                 {overhead(ours.median, theirs.median), overhead(ours.min, theirs.max), overhead(ours.max, theirs.min)},
                 "%", 2);
    print_figure("grib_header_ms_complex", reporter.spread("BM_GribHeader/" + complex), "ms", 4);
    for (Packing p : mrv::grib_writer::kPackings) {
        if (p == Packing::complex) continue;
        const std::string arg = std::to_string(int(p));
        const std::string name(mrv::grib_writer::packing_name(p));
        print_figure("grib_decode_ms_" + name, reporter.spread("BM_GribDecode/" + arg), "ms");
        print_figure("eccodes_decode_ms_" + name, reporter.spread("BM_EccodesDecode/" + arg), "ms");
    }
    return 0;
}
