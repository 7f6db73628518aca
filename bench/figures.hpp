#pragma once
// Reporters that keep what each benchmark measured, so that a program can print its figures
// ("figure: <name> <value> <unit>") once its benchmarks have run.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace mrv::bench {

// Runs the benchmarks that the command line, already read by benchmark::Initialize, selects.
inline void run_benchmarks(benchmark::BenchmarkReporter& reporter) {
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

// Reads the command line, then runs the benchmarks it selects.
inline void run_benchmarks(int& argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    run_benchmarks(reporter);
}

// The fastest repetition of each benchmark: real time per iteration, in milliseconds.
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

// The fastest repetition of each benchmark in nanoseconds per item, from the items per second
// it sets, by the benchmark's arguments ("1440/1/1").
class ItemReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so that piped figure lines start with "figure: ".
    ItemReporter() : ConsoleReporter(::isatty(::fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            auto items = r.counters.find("items_per_second");
            if (items == r.counters.end() || items->second.value <= 0) continue;
            const double ns = 1e9 / items->second.value;
            auto [it, fresh] = best_ns.emplace(r.run_name.args, ns);
            if (!fresh && ns < it->second) it->second = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "figure: <name> <ns> ns" for each (arguments, name) whose benchmark ran.
    void print(std::initializer_list<std::pair<const char*, const char*>> figures) const {
        for (const auto& [args, name] : figures) {
            auto it = best_ns.find(args);
            if (it != best_ns.end()) std::printf("figure: %s %.1f ns\n", name, it->second);
        }
    }

    std::map<std::string, double> best_ns;
};

// Each benchmark's real time per iteration in nanoseconds, by function name (its last run).
class NanosecondReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                ns[r.run_name.function_name] = r.GetAdjustedRealTime() * per_ns(r.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "figure: <name> <value> <unit>", the value being the benchmark's nanoseconds times
    // `scale`, if it ran.
    void print(const char* name, const char* bench, double scale, const char* unit, int decimals = 3) const {
        if (auto it = ns.find(bench); it != ns.end()) {
            std::printf("figure: %s %.*f %s\n", name, decimals, it->second * scale, unit);
        }
    }

    std::map<std::string, double> ns;

private:
    static double per_ns(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1;
            case benchmark::kMicrosecond: return 1e3;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kSecond: return 1e9;
        }
        return 1;
    }
};

}  // namespace mrv::bench
