// The log's tail over seven daily log files of 100 MB each: what the menu's "copy the log" costs
// when the debug log has grown large.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/log_tail.hpp"
#include "bench/figures.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 7;
constexpr std::size_t kFileBytes = 100'000'000;

// The log folder, written once: lines as the program's log writes them.
const fs::path& log_dir() {
    static const fs::path dir = [] {
        // mkdtemp writes the folder's name over the six X's, so it needs a writable string, and
        // the same string names the folder afterwards.
        std::string pattern = (fs::temp_directory_path() / "mrv-bench-log-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "cannot make a folder in %s\n", fs::temp_directory_path().c_str());
            std::exit(1);
        }
        std::string block;
        for (int i = 0; block.size() < (1U << 20); ++i) {
            block += fmt::format(
                "[2026-12-15 10:00:00.{:03}] [debug] [mrv_api::fetch] a debug line of the fetch "
                "loop number {} with some detail\n",
                i % 1000, i);
        }
        for (int day = 1; day <= kFiles; ++day) {
            std::ofstream out(fs::path(pattern) / fmt::format("marovane.2026-12-{:02}.log", day), std::ios::binary);
            // Whole blocks are written until the size is reached, so a file ends slightly over it:
            // 96 blocks, about 100.7 MB.
            for (std::size_t written = 0; written < kFileBytes; written += block.size()) out << block;
        }
        return fs::path(pattern);
    }();
    return dir;
}

void BM_LogTail(benchmark::State& state) {
    std::size_t lines = 0;
    for (auto _ : state) {
        auto tail = mrv::app::log_tail(log_dir());
        // An error and an empty result both become an empty optional, so one test below covers the
        // two. The move spares a copy of the text inside the timed loop.
        const std::optional<mrv::app::LogTail> got = tail ? std::move(*tail) : std::nullopt;
        if (!got) {
            state.SkipWithError("no tail");
            return;
        }
        lines = got->lines;
        benchmark::DoNotOptimize(got->text.data());
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_LogTail)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    log_dir();  // written before any timing
    mrv::bench::NanosecondReporter figures;
    mrv::bench::run_benchmarks(figures);
    figures.print("log_tail_ms", "BM_LogTail", 1e-6, "ms");
    std::error_code ec;
    // The second call only returns the folder's path. With ec a failed removal does not throw, and
    // the figures are already printed.
    fs::remove_all(log_dir(), ec);
    return 0;
}
