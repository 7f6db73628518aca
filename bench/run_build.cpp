// Building a GFS-shaped run (209 leads 0..120 hourly, 123..384 every 3 h, 1440 x 721, with
// pressure) from decoded fields: all leads at once, and lead by lead as the store appends them.
#include <cstdio>

#include <benchmark/benchmark.h>

#include "bench/figures.hpp"
#include "bench/gfs_messages.hpp"
#include "grib_writer.hpp"
#include "wind/lead_fields.hpp"
#include "wind/run.hpp"

namespace {

using namespace std::chrono;
using mrv::wind::LeadFields;

const mrv::wind::UtcTime kCycle = sys_days(year(2026) / 9 / 10) + hours(6);

// Builds three grids of 1440 x 721 values on the first call and hands out references to them
// afterwards. The index is not checked, so `which` must be 0, 1 or 2. Both benchmarks first get
// here with the timer paused, which keeps the building out of their figures.
const std::vector<float>& pattern(int which) {
    static const std::vector<std::vector<float>> patterns = [] {
        std::vector<std::vector<float>> out;
        for (int k = 0; k < 3; ++k) {
            auto wide = mrv::grib_writer::wavy_values(1440, 721, k == 2 ? 3000 : 25, k);
            std::vector<float> values(wide.begin(), wide.end());
            // Only the third grid, used for PRMSL, gets the larger waves and the offset that
            // brings it to pressures in pascals.
            if (k == 2) {
                for (float& p : values) p += 101000;
            }
            out.push_back(std::move(values));
        }
        return out;
    }();
    return patterns[std::size_t(which)];
}

mrv::grib::GribField field(const char* name, std::uint32_t lead, int which) {
    mrv::grib::GribField f;
    f.name = name;
    f.reference_time = kCycle;
    f.lead = hours(lead);
    // This copies the shared grid, about 4.2 MB of floats, so each field owns values that can be
    // moved away.
    f.values = pattern(which);
    // 1440 steps of 0.25 degrees close the circle, and 720 steps lead from 90 down to -90.
    f.ni = 1440, f.nj = 721, f.la1 = 90, f.lo1 = 0, f.dj = 0.25, f.di = 0.25;
    return f;
}

LeadFields lead_fields(std::uint32_t lead) {
    return {field("UGRD", lead, 0), field("VGRD", lead, 1), field("PRMSL", lead, 2)};
}

void BM_RunFromFields(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<LeadFields> fields;
        // All 627 fields are held at once here, about 2.6 GB before the run itself is built.
        for (std::uint32_t lead : mrv::bench::gfs_leads()) fields.push_back(lead_fields(lead));
        state.ResumeTiming();
        auto run = mrv::wind::Run::from_fields(kCycle, std::move(fields));
        if (!run) state.SkipWithError(run.error().chain().c_str());
        benchmark::DoNotOptimize(run);
        state.PauseTiming();
        // Overwriting the result with an error destroys the run while the timer is paused, so
        // freeing it is not measured.
        run = std::unexpected(mrv::Error("released"));
        state.ResumeTiming();
    }
}

void BM_RunLeadByLead(benchmark::State& state) {
    for (auto _ : state) {
        // Empty until the first lead, which becomes the run itself; each later lead is appended to
        // it.
        std::optional<mrv::wind::Run> run;
        for (std::uint32_t lead : mrv::bench::gfs_leads()) {
            state.PauseTiming();
            std::vector<LeadFields> one;
            one.push_back(lead_fields(lead));
            state.ResumeTiming();
            auto part = mrv::wind::Run::from_fields(kCycle, std::move(one));
            if (!part) return state.SkipWithError(part.error().chain().c_str());
            if (!run) {
                run = std::move(*part);
                continue;
            }
            // Both runs are moved into the call, so `run` must be assigned again from the result
            // before the next lead.
            auto next = mrv::wind::Run::append(std::move(*run), std::move(*part));
            if (!next) return state.SkipWithError(next.error().chain().c_str());
            run = std::move(*next);
        }
        benchmark::DoNotOptimize(run);
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
}

// With one iteration per repetition, the three repetitions give three separate timings for the
// spread.
BENCHMARK(BM_RunFromFields)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_RunLeadByLead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    mrv::bench::FigureReporter reporter;
    mrv::bench::run_benchmarks(argc, argv, reporter);
    mrv::bench::print_figure("run_build_ms_209", reporter.spread("BM_RunFromFields"), "ms", 1);
    mrv::bench::print_figure("run_build_lead_by_lead_ms_209", reporter.spread("BM_RunLeadByLead"), "ms", 1);
    return 0;
}
