// Loading a whole GFS-shaped run from the catalogue: 209 leads (hourly to 120 h, then every
// 3 h to 384 h) of 10 m wind and sea-level pressure on the global 0.25-degree grid, 627
// complex-packed messages. Each measurement runs in a fresh child process, limited to the
// given number of processors, so that its peak memory is its own.
//
//   mrv_bench_run_load [REPETITIONS]
//
// The messages and their catalogue are written once under the build folder and reused. The
// allocator is tuned as the program tunes it at start; one more load, on 8 processors with
// glibc's default allocator, shows what the tuning gives. Beside each load on 8 processors the
// same messages are decoded alone, on the same threads, every field dropped as it comes: the
// load's processor time over that is what keeping the run costs on top of decoding it.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/allocator.hpp"
#include "base/log.hpp"
#include "bench/figures.hpp"
#include "bench/gfs_messages.hpp"
#include "bench/process_usage.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/model.hpp"
#include "fetch/wind_catalogue.hpp"
#include "grib_writer.hpp"
#include "wind/lead_decoding.hpp"
#include "wind/run_loading.hpp"
#include "wind/run_messages.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using mrv::bench::cpu_seconds;
using mrv::bench::GfsMessage;
using mrv::bench::kGfsCycle;
using mrv::bench::kGfsNi;
using mrv::bench::kGfsNj;
using mrv::bench::status_kb;

mrv::Result<void> write_message(const fs::path& dir, const GfsMessage& m) {
    const bool pressure = m.category == 3;
    std::vector<double> values =
        mrv::grib_writer::wavy_values(kGfsNi, kGfsNj, pressure ? 2500 : 20, double(m.lead) * 0.1 + m.number);
    if (pressure) {
        for (double& x : values) x += 101000;
    }
    return mrv::bench::write_gfs_message(dir, m, std::move(values));
}

// Writes the messages on every processor, then their rows, then the mark that they are whole.
bool ensure_data(const fs::path& dir) {
    if (fs::exists(dir / mrv::bench::kGfsDoneMark)) return true;
    std::printf("writing 627 messages into %s (once)\n", dir.c_str());
    std::fflush(stdout);
    fs::remove_all(dir);
    const std::vector<GfsMessage> messages = mrv::bench::gfs_run_messages();
    const auto write = [&](std::size_t i) { return write_message(dir, messages[i]); };
    return mrv::bench::run_on_every_processor(messages.size(), write) &&
           mrv::bench::catalogue_gfs_messages(dir, messages);
}

// FNV-1a over a run's stored values and scales, lead by lead: equal digests before and after a
// change to the loading say that it loads the same run.
std::uint64_t run_digest(const mrv::wind::Run& run) {
    std::uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    const auto values = [&](const mrv::wind::LeadValues& list) {
        for (std::size_t i = 0; i < list.lead_count(); ++i) mix(list.lead(i), list.per_lead() * sizeof(std::int16_t));
    };
    values(run.u);
    values(run.v);
    if (run.msl) values(*run.msl);
    if (run.scales) mix(run.scales->data(), run.scales->size() * sizeof(mrv::wind::LeadScale));
    mix(run.leads.data(), run.leads.size() * sizeof(std::uint32_t));
    return h;
}

// Keeps the first `count` processors of those the process may use.
void limit_processors(unsigned count) {
    cpu_set_t allowed, kept;
    CPU_ZERO(&kept);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    for (std::size_t cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &kept), ++taken;
    }
    sched_setaffinity(0, sizeof kept, &kept);
}

// The child: loads the run and prints "seconds cpu_seconds peak_kb start_kb run_bytes leads threads
// digest". With `decode_only` it decodes the same messages on the same threads, each lead dropped
// at once, and prints the same line with no run (0 bytes, its leads, no digest).
int run_child(unsigned processors, const fs::path& dir, bool decode_only) {
    limit_processors(processors);
    const long start_kb = status_kb("VmHWM");
    auto catalogue = mrv::fetch::Catalogue::open(mrv::fetch::catalogue_path(dir));
    if (!catalogue) return std::fprintf(stderr, "%s\n", catalogue.error().chain().c_str()), 1;
    mrv::fetch::WindCatalogue view(*catalogue);
    const auto t0 = steady_clock::now();
    const double cpu0 = cpu_seconds();
    auto messages = mrv::wind::run_messages(dir, view, view.gfs(), kGfsCycle);
    if (!messages) return std::fprintf(stderr, "%s\n", messages.error().chain().c_str()), 1;
    if (decode_only) {
        auto threads = mrv::wind::decode_leads(
            messages->leads, [](std::size_t, const mrv::wind::LeadFields&) -> mrv::Result<void> { return {}; });
        const double seconds = duration<double>(steady_clock::now() - t0).count();
        const double cpu = cpu_seconds() - cpu0;
        if (!threads) return std::fprintf(stderr, "%s\n", threads.error().chain().c_str()), 1;
        std::printf("%.4f %.4f %ld %ld 0 %zu %zu 0\n", seconds, cpu, status_kb("VmHWM"), start_kb,
                    messages->leads.size(), *threads);
        return 0;
    }
    auto run = mrv::wind::load_run(std::move(*messages));
    const double seconds = duration<double>(steady_clock::now() - t0).count();
    const double cpu = cpu_seconds() - cpu0;
    if (!run) return std::fprintf(stderr, "%s\n", run.error().chain().c_str()), 1;
    const std::size_t bytes = 2 * (run->u.size() + run->v.size() + (run->msl ? run->msl->size() : 0));
    const long peak_kb = status_kb("VmHWM");  // before the digest's reading, which allocates nothing
    std::printf("%.4f %.4f %ld %ld %zu %zu %u %016llx\n", seconds, cpu, peak_kb, start_kb, bytes, run->leads.size(),
                mrv::wind::processor_count(), static_cast<unsigned long long>(run_digest(*run)));
    return 0;
}

constexpr const char* kChild = "--load-child";
constexpr const char* kDecodeChild = "--decode-child";
constexpr const char* kUntunedChild = "--load-child-untuned";

struct Measure {
    double seconds = 0;
    double cpu = 0;
    double peak_mb = 0;
    double start_mb = 0;
    double run_mb = 0;
    std::size_t leads = 0;
    unsigned threads = 0;
    unsigned long long digest = 0;
};

bool measure(const fs::path& self, const char* mode, unsigned processors, const fs::path& dir, Measure& out) {
    const std::string command = fmt::format("'{}' {} {} '{}'", self.string(), mode, processors, dir.string());
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    long peak_kb = 0, start_kb = 0;
    std::size_t bytes = 0;
    // The count of fields converted is checked below: a line cut short or garbled is refused.
    const int got = std::fscanf(pipe,  // NOLINT(cert-err34-c)
                                "%lf %lf %ld %ld %zu %zu %u %llx", &out.seconds, &out.cpu, &peak_kb, &start_kb, &bytes,
                                &out.leads, &out.threads, &out.digest);
    const int status = pclose(pipe);
    if (got != 8 || status != 0) return false;
    out.peak_mb = double(peak_kb) * 1024 / 1e6;
    out.start_mb = double(start_kb) * 1024 / 1e6;
    out.run_mb = double(bytes) / 1e6;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path self = fs::canonical("/proc/self/exe");
    const std::string mode = argc == 4 ? argv[1] : "";
    const bool child = mode == kChild || mode == kUntunedChild || mode == kDecodeChild;
    if (mode != kUntunedChild) mrv::tune_allocator();  // as the program's start-up does
    if (child) return run_child(unsigned(std::strtoul(argv[2], nullptr, 10)), argv[3], mode == kDecodeChild);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;

    // build/<folder>/bench/mrv_bench_run_load: the data lives in build/<folder>/bench-data.
    const fs::path dir = self.parent_path().parent_path() / "bench-data" / "run_load";
    if (!ensure_data(dir)) return 1;

    // Every load of each kind: its time, processor time and peak, printed as their medians and
    // spreads.
    struct Kind {
        unsigned processors;
        bool tuned;
        const char* suffix;
        std::vector<double> seconds, cpu, peak_mb;
    };
    Kind kinds[] = {{8, true, "8", {}, {}, {}}, {2, true, "2", {}, {}, {}}, {8, false, "8_untuned_malloc", {}, {}, {}}};
    std::vector<double> decode_seconds, decode_cpu;
    double run_mb = 0;
    unsigned long long digest = 0;
    for (int r = 0; r < repetitions; ++r) {
        Measure d;
        if (!measure(self, kDecodeChild, 8, dir, d)) {
            std::fprintf(stderr, "decoding alone on 8 processors failed\n");
            return 1;
        }
        std::printf("decoding alone on %u threads: %zu leads in %.3f s (%.1f s of processor time)\n", d.threads,
                    d.leads, d.seconds, d.cpu);
        decode_seconds.push_back(d.seconds);
        decode_cpu.push_back(d.cpu);
        for (Kind& k : kinds) {
            if (!k.tuned && r > 0) continue;  // slow, and only for comparison
            Measure m;
            if (!measure(self, k.tuned ? kChild : kUntunedChild, k.processors, dir, m)) {
                std::fprintf(stderr, "the load on %u processors failed\n", k.processors);
                return 1;
            }
            std::printf(
                "load on %u threads%s: %zu leads in %.3f s (%.1f s of processor time), peak %.0f MB (%.0f MB "
                "before loading)\n",
                m.threads, k.tuned ? "" : " (glibc's default allocator)", m.leads, m.seconds, m.cpu, m.peak_mb,
                m.start_mb);
            std::fflush(stdout);
            run_mb = m.run_mb;
            if (digest != 0 && m.digest != digest) {
                std::fprintf(stderr, "two loads of one run differ: %016llx and %016llx\n", digest, m.digest);
                return 1;
            }
            digest = m.digest;
            k.seconds.push_back(m.seconds);
            k.cpu.push_back(m.cpu);
            k.peak_mb.push_back(m.peak_mb);
        }
    }
    using mrv::bench::print_figure;
    using mrv::bench::Spread;
    for (const Kind& k : kinds) {
        print_figure(std::string("run_load_s_") + k.suffix, Spread::of(k.seconds), "s");
        print_figure(std::string("run_load_cpu_s_") + k.suffix, Spread::of(k.cpu), "s");
    }
    const Spread decoding = Spread::of(decode_cpu);
    print_figure("run_decode_s_8", Spread::of(decode_seconds), "s");
    print_figure("run_decode_cpu_s_8", decoding, "s");
    // The medians' ratio; its spread from the cheapest load over the dearest decoding to the
    // dearest load over the cheapest decoding.
    const Spread load_cpu = Spread::of(kinds[0].cpu);
    if (decoding.min > 0) {
        print_figure("run_load_cpu_over_decode_8",
                     {load_cpu.median / decoding.median, load_cpu.min / decoding.max, load_cpu.max / decoding.min}, "x",
                     2);
    }
    print_figure("run_mb", run_mb, "MB", 1);
    std::printf("run_load_digest %016llx\n", digest);
    const Spread peak = Spread::of(kinds[0].peak_mb);
    print_figure("run_load_peak_mb", peak, "MB", 1);
    print_figure("run_load_peak_mb_2", Spread::of(kinds[1].peak_mb), "MB", 1);
    print_figure("run_load_peak_mb_8_untuned_malloc", Spread::of(kinds[2].peak_mb), "MB", 1);
    print_figure("run_load_peak_ratio", peak.scaled(run_mb > 0 ? 1 / run_mb : 0.0), "x");
    return 0;
}
