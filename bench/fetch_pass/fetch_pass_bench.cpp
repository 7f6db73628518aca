// One fetch pass of a whole GFS cycle (0-120/1,123-384/3 at 0.25 degrees, wind and display
// fields) from the loopback file host into an empty data directory and an empty store, with 4
// workers: the whole pass, publishing included, and how soon the first 6 h are in memory. Then a
// stored run of 200 leads extended by the 12 leads that follow it: the time and the memory it
// takes beyond what the process held before. The mirror tree is the layout of bench/fetch_cycle
// with every lead's messages carrying their own forecast hour (a run is decoded from them), kept
// in the bench cache.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "api/build_state.hpp"
#include "base/log.hpp"
#include "bench/figures.hpp"
#include "bench/process_usage.hpp"
#include "feed/fetch_pass.hpp"
#include "feed/model_client.hpp"
#include "feed/publish_run.hpp"
#include "fetch/inventory.hpp"
#include "fetch/lead_list.hpp"
#include "fetch/run_units.hpp"
#include "fetch/transfer_loop.hpp"
#include "file_host.hpp"
#include "mirror_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace mrv;
using namespace mrv::fetch;
using Clock = std::chrono::steady_clock;

// Both the mirror tree and the configuration are built from this one text, so the leads a pass is
// set to fetch are present on the host.
constexpr const char* kLeads = "0-120/1,123-384/3";
constexpr std::uint64_t kWorkers = 4;
constexpr std::size_t kStoredLeads = 200;
constexpr std::size_t kAddedLeads = 12;

// std::exit does not unwind the stack, so the temporary data directory stays behind on failure;
// one_pass and extend_runs wipe it before they use it.
[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "fetch_pass: %s\n", what.c_str());
    std::exit(1);
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

std::uint32_t be32(const std::string& b, std::size_t at) {
    // Each char goes through uint8_t first: where char is signed, a byte such as 0xff would
    // otherwise widen to 0xffffffff and spoil the higher bytes. The caller makes sure that four
    // bytes follow `at`.
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

// Every message of the file made to say `lead` hours as its forecast time (product templates
// 4.0 and 4.8 keep it at octets 19 to 22 of section 4).
std::string with_lead(std::string file, std::uint32_t lead) {
    // Walks the GRIB2 messages one after another. The 16-byte section 0 holds the total length in
    // its last eight bytes; each later section opens with a four-byte length and a one-byte
    // number, up to the closing "7777". No byte is added or removed, so offsets in an inventory of
    // the file stay valid.
    std::size_t at = 0;
    while (at + 16 <= file.size() && file.compare(at, 4, "GRIB") == 0) {
        const std::uint64_t total = (std::uint64_t(be32(file, at + 8)) << 32) | be32(file, at + 12);
        std::size_t s = at + 16;
        while (s + 5 <= at + total && file.compare(s, 4, "7777") != 0) {
            const std::uint32_t length = be32(file, s);
            if (file[s + 4] == 4) {
                // Octet 19 of the section is offset 18, and the highest byte goes first: lead 300
                // is written as 00 00 01 2c. The unit of the forecast time is left as it was.
                for (int i = 0; i < 4; ++i) file[s + 18 + std::size_t(i)] = char((lead >> (24 - 8 * i)) & 0xff);
            }
            s += length;
        }
        at += total;
    }
    return file;
}

std::vector<std::uint32_t> tree_leads() {
    LeadList leads = *parse_leads(kLeads);
    // Three more hours make room for a stored run of 200 leads and 12 after it.
    for (std::uint32_t extra : {121u, 122u, 124u}) leads.push_back(extra);
    // Sorted, the 212 leads run hourly from 0 to 124, then every three hours from 126 to 384. The
    // first 200 end at lead 348, and the 12 after them are 351 to 384, which is how extend_runs
    // cuts the list.
    std::sort(leads.begin(), leads.end());
    return leads;
}

void ensure_tree(const fs::path& dir, Cycle cycle) {
    if (fs::exists(dir / "complete")) return;
    fs::remove_all(dir);
    if (auto w = fixture_mirror::write_mirror_tree(dir, gfs_model(), cycle, {0, 1}, fixture_mirror::global_grid(0.25));
        !w) {
        die(w.error().chain());
    }
    const FileKey one{&gfs_model(), "0p25", cycle, 1};
    const std::string file_one = read_text(dir / gfs_model().file_path(one, ""));
    const std::string idx_one = read_text(dir / *inventory_url(one));
    for (std::uint32_t lead : tree_leads()) {
        if (lead <= 1) continue;
        const FileKey key{&gfs_model(), "0p25", cycle, lead};
        // A full copy for each lead, since the forecast hour inside the messages differs; a hard
        // link would give them all the same hour. The inventory below can keep the byte offsets of
        // lead 1 because with_lead does not change any length.
        write_text(dir / gfs_model().file_path(key, ""), with_lead(file_one, lead));
        std::string idx;
        std::istringstream lines(idx_one);
        for (std::string line; std::getline(lines, line);) {
            const auto found = line.find(":1 hour fcst:");
            if (found != std::string::npos) line.replace(found, 13, ":" + std::to_string(lead) + " hour fcst:");
            idx += line + "\n";
        }
        write_text(dir / *inventory_url(key), idx);
    }
    // Written last, so that an interrupted build is not taken for a finished tree. The marker does
    // not record the cycle or the leads, so a change to them needs the cached directory deleted.
    write_text(dir / "complete", "");
}

api::ApiConfig config_for(const fs::path& data, const std::string& host) {
    api::ApiConfig c;
    c.data_dir = data;
    c.rules_dir = MRV_SOURCE_DIR "/rules";
    c.land = "none";
    c.fetch = true;
    c.models = {"gfs"};
    c.gfs_leads = kLeads;
    c.gfs_mirrors = {host};
    c.workers = kWorkers;
    c.runs = 1;  // the run before the newest is not on the host
    return c;
}

struct PassTimes {
    double pass_s = 0;
    double first_6h_s = 0;
};

// Builds a fresh state, then times fetch_pass while a second thread watches the store for the
// first six hours. The state's clock starts five hours after the cycle, at 11:00 for the 06 cycle,
// and not at today's date.
PassTimes one_pass(const fs::path& data, const std::string& host, Cycle cycle) {
    fs::remove_all(data);
    auto built =
        api::build_state(config_for(data, host), feed::UtcClock::starting_at(Instant(cycle) + std::chrono::hours(5)));
    if (!built) die(built.error().chain());
    api::ApiState& state = *built->state;
    auto client = feed::build_model_client(*built->fetch_loop, gfs_model());
    auto catalogue = Catalogue::open(catalogue_path(data));
    if (!client || !catalogue) die("client or catalogue");
    const feed::FetchPlan plan = feed::current_plan(state.feed);

    std::atomic<bool> stop = false;
    std::atomic<double> first_6h = -1;
    const auto t0 = Clock::now();
    std::jthread watch([&] {
        while (!stop) {
            {
                // The lock is held for this inner block only and released before the sleep, so the
                // watcher does not keep a writer out between two looks. With a look every 2 ms,
                // the recorded time can be late by about that much.
                auto held = state.feed.runs_lock.read();
                const auto& runs = state.feed.runs.runs();
                // The last lead of the last run in the store is compared, so the time is taken
                // once that run reaches 6 h or beyond, whatever number of leads it then holds.
                if (!runs.empty() && runs.back()->leads.back() >= 6) {
                    first_6h = std::chrono::duration<double>(Clock::now() - t0).count();
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    TransferLoop loop;
    auto r = loop.run(feed::fetch_pass(state.feed, *built->fetch_loop, plan, gfs_model(), *client, *catalogue, false));
    const double pass_s = std::chrono::duration<double>(Clock::now() - t0).count();
    // The pass time is already taken, so the watcher's last sleep is not in it. The flag comes
    // before the join, or a watcher that never saw 6 h would not end. The result is checked only
    // after the join, so die does not exit while the watcher still reads the state.
    stop = true;
    watch.join();
    if (!r) die(r.error().chain());
    // A pass can end without an error and still leave leads out; its time would then not be that
    // of a whole cycle.
    if (state.feed.runs.runs().empty() || state.feed.runs.runs().back()->leads.size() != plan.gfs_leads.size())
        die("run not whole");
    return {pass_s, first_6h};
}

struct Extend {
    std::vector<double> seconds;
    double peak_mb = 0;
    double run_mb = 0;
};

Extend extend_runs(const fs::path& data, const std::string& host, Cycle cycle) {
    fs::remove_all(data);
    const std::vector<std::uint32_t> leads = tree_leads();
    const std::vector<std::uint32_t> stored(leads.begin(), leads.begin() + kStoredLeads);
    const std::vector<std::uint32_t> added(leads.begin() + kStoredLeads, leads.begin() + kStoredLeads + kAddedLeads);
    auto client = FetchClient::build({Mirror{"local", host}}, 3, std::chrono::seconds(120));
    if (!client) die(client.error().chain());
    // Fetches the given leads into the data directory and its catalogue without touching any state
    // in memory. It is called twice, for the stored leads and for those added later.
    auto fetch_leads = [&](const std::vector<std::uint32_t>& which) {
        auto catalogue = Catalogue::open(catalogue_path(data));
        auto plan = new_plan(gfs_model(), "0p25", {cycle}, which, *parse_variables({}));
        auto units = units_to_fetch(*plan, data, *catalogue);
        TransferLoop loop;
        auto step = loop.run(run_units(std::move(units->units), *client, data, *catalogue, kWorkers, {}));
        if (!step || step->failed != 0) die("fetching the extend run");
    };
    fetch_leads(stored);
    api::ApiConfig config = config_for(data, host);
    config.runs = 2;
    // The state is built between the two fetches, so that it loads a run of exactly 200 leads; the
    // check below confirms it. Fetching the 12 others first would leave nothing to extend.
    auto built = api::build_state(config, feed::UtcClock::starting_at(Instant(cycle) + std::chrono::hours(5)));
    if (!built) die(built.error().chain());
    api::ApiState& state = *built->state;
    if (state.feed.runs.runs().size() != 1 || state.feed.runs.runs().front()->leads.size() != kStoredLeads)
        die("stored run");
    const wind::SharedRun base = state.feed.runs.runs().front();
    fetch_leads(added);
    auto catalogue = Catalogue::open(catalogue_path(data));
    Extend out;
    // Counts two bytes for each value of u, v and, when present, msl: a million values in each of
    // u and v without msl give 4 MB.
    out.run_mb = 2.0 * static_cast<double>(base->u.size() + base->v.size() + (base->msl ? base->msl->size() : 0)) / 1e6;
    for (int round = 0; round < 5; ++round) {
        {
            auto held = state.feed.runs_lock.write();
            // Inserts a new copy of the 200-lead run, so that each round has the same extension to
            // do. It happens before the memory and the clock are read, and so counts in neither
            // figure.
            state.feed.runs.insert(wind::Run(*base));
        }
        const long before_kb = bench::status_kb("VmRSS");
        // Without this reset VmHWM would still hold the highest point of the earlier passes and
        // rounds. The baseline is read just before it and the peak just after publish_run, so the
        // difference belongs to the extension.
        bench::reset_peak();
        const auto t0 = Clock::now();
        auto r = feed::publish_run(state.feed, *catalogue, cycle, kStoredLeads + kAddedLeads, true,
                                   feed::PublishMode::NewestPartial);
        out.seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        const long peak_kb = bench::status_kb("VmHWM");
        if (!r) die(r.error().chain());
        if (state.feed.runs.runs().front()->leads.size() != kStoredLeads + kAddedLeads) die("not extended");
        // The kernel's kB are 1024 bytes and the figure's MB are 1e6: a rise of 50 000 kB is 51.2
        // MB. The highest round is kept.
        out.peak_mb = std::max(out.peak_mb, static_cast<double>(peak_kb - before_kb) * 1024.0 / 1e6);
    }
    return out;
}

}  // namespace

int main() {
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    // Keeps log lines below warnings out of the benchmark's output.
    set_log_level(spdlog::level::warn);
    const Cycle cycle = *parse_cycle("2026091006");
    const fs::path cache = fs::path(MRV_BENCH_CACHE) / "fetch_pass" / "mirror";
    ensure_tree(cache, cycle);
    auto host = filehost::FileHost::start(cache);
    if (!host) die(host.error().chain());
    const fs::path data = fs::temp_directory_path() / "mrv-bench-fetch-pass";

    std::vector<double> pass_s, first_s;
    for (int round = 0; round < 3; ++round) {
        const PassTimes t = one_pass(data, (*host)->address(), cycle);
        pass_s.push_back(t.pass_s);
        first_s.push_back(t.first_6h_s);
    }
    const Extend extend = extend_runs(data, (*host)->address(), cycle);
    fs::remove_all(data);
    std::printf("stored run %.0f MB (%zu leads), extended by %zu\n", extend.run_mb, kStoredLeads, kAddedLeads);
    bench::print_figure("fetch_pass_s", bench::Spread::of(pass_s), "s");
    bench::print_figure("fetch_first_6h_s", bench::Spread::of(first_s), "s");
    bench::print_figure("publish_extend_12_s", bench::Spread::of(extend.seconds), "s");
    bench::print_figure("publish_extend_peak_mb", extend.peak_mb, "MB", 1);
    return 0;
}
