#pragma once
// Reporters that keep what each run of each benchmark measured, so that a program can print its
// figures once its benchmarks have run: each the median of its runs with their spread (see
// print_figure).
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

// One measurement over its runs: the median, and the spread from the fastest run to the slowest.
struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;

    static Spread of(std::vector<double> samples) {
        if (samples.empty()) return {};
        std::sort(samples.begin(), samples.end());
        const std::size_t n = samples.size();
        const double median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
        return {median, samples.front(), samples.back()};
    }
    [[nodiscard]] Spread scaled(double k) const { return {median * k, min * k, max * k}; }
};

// Every figure is printed the one way: "figure: NAME MEDIAN UNIT", then "figure: NAME_min MIN UNIT"
// and "figure: NAME_max MAX UNIT".
inline void print_figure(const std::string& name, const Spread& s, const char* unit, int decimals = 3) {
    std::printf("figure: %s %.*f %s\n", name.c_str(), decimals, s.median, unit);
    std::printf("figure: %s_min %.*f %s\n", name.c_str(), decimals, s.min, unit);
    std::printf("figure: %s_max %.*f %s\n", name.c_str(), decimals, s.max, unit);
}

// A figure measured once (a count, a size): it is its own median, min and max.
inline void print_figure(const std::string& name, double value, const char* unit, int decimals = 3) {
    print_figure(name, Spread{value, value, value}, unit, decimals);
}

namespace detail {
inline double per_ns(benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond: return 1;
        case benchmark::kMicrosecond: return 1e3;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kSecond: return 1e9;
    }
    return 1;
}

// The real time per iteration of every run (each repetition) of each benchmark, in nanoseconds,
// by a key the reporter chooses.
class SampleReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    // The spread of the benchmark's runs under `key`; all zero when it did not run.
    [[nodiscard]] Spread spread(const std::string& key) const {
        auto it = samples_.find(key);
        return it == samples_.end() ? Spread{} : Spread::of(it->second);
    }
    [[nodiscard]] bool ran(const std::string& key) const { return samples_.count(key) != 0; }

protected:
    void keep(const std::string& key, double value) { samples_[key].push_back(value); }

private:
    std::map<std::string, std::vector<double>> samples_;
};
}  // namespace detail

// Real time per iteration in milliseconds, by benchmark name ("BM_x/arg").
class FigureReporter : public detail::SampleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            keep(r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args),
                 r.GetAdjustedRealTime() * detail::per_ns(r.time_unit) * 1e-6);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Nanoseconds per item, from the items per second each benchmark sets, by the benchmark's
// arguments ("1440/1/1").
class ItemReporter : public detail::SampleReporter {
public:
    // Colour only on a terminal, so that piped figure lines start with "figure: ".
    ItemReporter() : SampleReporter(::isatty(::fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            auto items = r.counters.find("items_per_second");
            if (items == r.counters.end() || items->second.value <= 0) continue;
            keep(r.run_name.args, 1e9 / items->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The figure of each (arguments, name) whose benchmark ran, in ns.
    void print(std::initializer_list<std::pair<const char*, const char*>> figures) const {
        for (const auto& [args, name] : figures) {
            if (ran(args)) print_figure(name, spread(args), "ns", 1);
        }
    }
};

// Real time per iteration in nanoseconds, by function name.
class NanosecondReporter : public detail::SampleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                keep(r.run_name.function_name, r.GetAdjustedRealTime() * detail::per_ns(r.time_unit));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The figure `name` from the benchmark's nanoseconds times `scale`, if it ran.
    void print(const char* name, const char* bench, double scale, const char* unit, int decimals = 3) const {
        if (ran(bench)) print_figure(name, spread(bench).scaled(scale), unit, decimals);
    }
};

}  // namespace mrv::bench
