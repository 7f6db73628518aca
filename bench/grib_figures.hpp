#pragma once
// Collects the fastest repetition of each benchmark so that a program can print its figures.
#include <algorithm>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace mrv::bench {

class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const double ms = r.GetAdjustedRealTime() * to_ms(r.time_unit);
            auto [it, fresh] = best_ms.emplace(r.run_name.function_name + args(r), ms);
            if (!fresh) it->second = std::min(it->second, ms);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Fastest real time per iteration, in milliseconds, by benchmark name ("BM_x/arg").
    std::map<std::string, double> best_ms;

private:
    static std::string args(const Run& r) { return r.run_name.args.empty() ? "" : "/" + r.run_name.args; }
    static double to_ms(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e-6;
            case benchmark::kMicrosecond: return 1e-3;
            case benchmark::kMillisecond: return 1;
            case benchmark::kSecond: return 1e3;
        }
        return 1;
    }
};

}  // namespace mrv::bench
